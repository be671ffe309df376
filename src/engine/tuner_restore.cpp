// The way back without a file: the kept record put back, and made to take effect.
#include <map>
#include <set>

#include "engine/codec.h"
#include "engine/registry.h"
#include "engine/tuner.h"

namespace korvane {

namespace {

std::optional<std::uint32_t> Dword(const RestoreValue& v) {
    if (v.action != RestoreValue::Action::Set || v.type != kRegDword || v.data.size() != 4) return std::nullopt;
    return DwordFrom(v.data.data());
}

// sc's word for a service start type; empty for the types sc should not be asked to set.
const wchar_t* StartWord(std::uint32_t start, bool delayed) {
    switch (start) {
        case 2: return delayed ? L"delayed-auto" : L"auto";
        case 3: return L"demand";
        case 4: return L"disabled";
        default: return L"";
    }
}

using Step = RestoredStep;

// Puts one value back where it differs from the record; true when it did.
bool PutBack(RegistryApi& registry, const Str& key, const RestoreValue& v) {
    if (v.action == RestoreValue::Action::Unreadable) return false;
    StoredValue now;
    const long r = ReadValue(registry, key, v.name, &now);
    RegistryKey reg(registry);
    if (v.action == RestoreValue::Action::Remove) {
        if (r == kErrFileNotFound) return false;
        reg.OpenKey(key, false);
        if (!reg.DeleteValue(v.name)) throw RegistryError(Format1(messages::kDeleteFailed, v.name));
    } else {
        if (r == kErrSuccess && now.type == v.type && now.data == v.data) return false;
        reg.OpenKey(key, false);  // never created: gone meanwhile, the write fails
        reg.WriteRaw(v.name, v.type, v.data);
    }
    return true;
}

}  // namespace

Tuner::Restored Tuner::RestoreOriginalValues(std::vector<Str>* keysLeftOut) {
    return WayBack(OptionSet::All(), true, keysLeftOut, nullptr);
}

Tuner::Restored Tuner::RestoreOptions(const OptionSet& options, std::vector<Str>* keysLeftOut, OptionSet* putBack) {
    return WayBack(options, false, keysLeftOut, putBack);
}

// The one way back: the record's values key by key, as the restore script has them, those of the
// options asked for (and, with rest, those of no option); then what makes them take effect.
Tuner::Restored Tuner::WayBack(const OptionSet& options, bool rest, std::vector<Str>* keysLeftOut,
                               OptionSet* putBackOptions) {
    const KeptRecord kept = ReadOriginalValues(platform.registry);
    if (kept.outcome == RecordOutcome::Missing) return Restored::NoRecord;
    if (!kept.record) return Restored::RecordDamaged;

    // What each value belongs to: its option, or (kOptionCount) none.
    auto unitOf = [](const Str& key, const Str& name) {
        const std::optional<Option> o = OwnerOf(key, name);
        return o ? static_cast<size_t>(*o) : static_cast<size_t>(kOptionCount);
    };
    auto asked = [&](size_t unit) { return unit == kOptionCount ? rest : options.Has(static_cast<Option>(unit)); };
    std::vector<RestoreKey> keysBack;
    for (RestoreKey& key : RestoreSteps(*kept.record, state_.isServer)) {
        std::vector<RestoreValue> values;
        for (RestoreValue& v : key.values)
            if (asked(unitOf(key.key, v.name))) values.push_back(std::move(v));
        if (!values.empty()) keysBack.push_back({key.key, std::move(values)});
    }
    std::set<Str> gone;
    for (const Str& key : KeysGone(platform.registry, keysBack)) {
        gone.insert(AsciiUpper(key));
        if (keysLeftOut) keysLeftOut->push_back(key);
    }

    std::map<Str, Step> steps;  // by key and name, as the registry compares them
    std::vector<bool> begun(kOptionCount + 1);
    bool changed = false, stopped = false;
    for (const RestoreKey& key : keysBack) {
        if (gone.count(AsciiUpper(key.key))) continue;
        for (const RestoreValue& v : key.values) {
            // A stop is honoured between two options: one begun is put back whole (a service's start
            // type and its option's value stand in different keys), none other is begun.
            const size_t unit = unitOf(key.key, v.name);
            stopped = stopped || platform.system.StopRequested();
            if (stopped && !begun[unit]) continue;
            begun[unit] = true;
            const bool putBack = PutBack(platform.registry, key.key, v);
            steps[PlaceId(key.key, v.name)] = {&v, putBack};
            changed = changed || putBack;
            if (putBack && putBackOptions && unit < kOptionCount) putBackOptions->Add(static_cast<Option>(unit));
        }
    }
    MakeRestoredTakeEffect(steps);
    if (stopped) throw Stopped();
    return changed ? Restored::Changed : Restored::AlreadyAsRecorded;
}

OriginalSettings Tuner::ReadOriginalSettings() { return korvane::ReadOriginalSettings(platform.registry, state_); }

Tuner::Restored Tuner::GiveBack(const OptionSet& options, unsigned waitMs) {
    OptionSet putBack;
    const Restored restored = RestoreOptions(options, nullptr, &putBack);
    if (!putBack.Any()) return restored;
    // Until the commands have ended, a service or hibernation may still read as before.
    WaitForCommands(waitMs);
    ReadAgain(putBack);
    for (const OptionInfo& row : kCatalogue)
        if (putBack.Has(row.option) && row.restart) givenBackNeedingRestart_.Add(row.option);
    return restored;
}

// The options given back, read as a check reads them: a value given back as missing is judged by
// the one Windows uses then, and nothing is written. The others keep what the window holds.
void Tuner::ReadAgain(const OptionSet& options) {
    for (Option o : kReadOrder) {
        if (!options.Has(o)) continue;
        const OptionInfo& row = Info(o);
        if (row.kind == OptionKind::Command) {
            if (row.hook == OptionHook::Trim) trimQueryStarted_ = false;  // asked afresh
            ReadCommandOption(row);
        } else {
            ReadValueOption(row, false);
        }
        AfterGivingBack(row);
    }
}

// What makes the values put back take effect now, as they were recorded: each option's commands
// by its row, in the order the way back runs them.
void Tuner::MakeRestoredTakeEffect(const std::map<Str, RestoredStep>& steps) {
    auto putBack = [&](const Str& key, const Str& name) -> const RestoreValue* {
        auto it = steps.find(PlaceId(key, name));
        return it != steps.end() && it->second.putBack ? it->second.value : nullptr;
    };
    for (Option o : kRestoreOrder) {
        const OptionInfo& row = Info(o);
        std::vector<OtherPlace> places;
        if (row.key) places.push_back({{row.key, row.value}, false, row.effect});
        for (const OtherPlace& other : row.also) places.push_back(other);
        for (const OtherPlace& p : places) {
            const RestoreValue* v = p.place.key ? putBack(p.place.key, p.place.name) : nullptr;
            if (!v) continue;
            const std::optional<std::uint32_t> number = Dword(*v);
            switch (p.effect) {
                case TakesEffect::ByItself: break;
                case TakesEffect::Hibernation:
                    if (number) RunHiddenCommand(*number ? commands::HibernationOn : commands::HibernationOff);
                    break;
                case TakesEffect::DeleteNotification:
                    if (number) RunHiddenCommand(commands::DeleteNotification(*number != 0));
                    break;
                case TakesEffect::ServiceStart: {
                    auto delayed = steps.find(PlaceId(p.place.key, L"DelayedAutoStart"));
                    const bool isDelayed = delayed != steps.end() && Dword(*delayed->second.value).value_or(0) != 0;
                    const Str word = number ? StartWord(*number, isDelayed) : L"";
                    const Str key = p.place.key;
                    if (!word.empty())
                        RunHiddenCommand(commands::ServiceStartType(key.substr(key.rfind(L'\\') + 1), word));
                    break;
                }
            }
        }
    }
}

}  // namespace korvane
