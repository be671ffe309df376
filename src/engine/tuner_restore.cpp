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
    const KeptRecord kept = ReadOriginalValues(platform.registry);
    if (kept.outcome == RecordOutcome::Missing) return Restored::NoRecord;
    if (!kept.record) return Restored::RecordDamaged;

    const std::vector<RestoreKey> keysBack = RestoreSteps(*kept.record, state_.isServer);
    std::set<Str> gone;
    for (const Str& key : KeysGone(platform.registry, keysBack)) {
        gone.insert(AsciiUpper(key));
        if (keysLeftOut) keysLeftOut->push_back(key);
    }
    std::map<Str, Step> steps;  // by key and name, as the registry compares them
    bool changed = false, stopped = false;
    for (const RestoreKey& key : keysBack) {
        if (gone.count(AsciiUpper(key.key))) continue;
        // A stop is honoured between two keys: a service's start type and its delayed start go
        // back together.
        if ((stopped = platform.system.StopRequested())) break;
        for (const RestoreValue& v : key.values) {
            const bool putBack = PutBack(platform.registry, key.key, v);
            steps[PlaceId(key.key, v.name)] = {&v, putBack};
            changed = changed || putBack;
        }
    }
    MakeRestoredTakeEffect(steps);
    if (stopped) throw Stopped();
    return changed ? Restored::Changed : Restored::AlreadyAsRecorded;
}

// What makes the values put back take effect now, as they were recorded.
void Tuner::MakeRestoredTakeEffect(const std::map<Str, RestoredStep>& steps) {
    auto putBack = [&](const Str& key, const Str& name) -> const RestoreValue* {
        auto it = steps.find(PlaceId(key, name));
        return it != steps.end() && it->second.putBack ? it->second.value : nullptr;
    };
    if (const RestoreValue* v = putBack(keys::Power, L"HibernateEnabled"))
        if (auto on = Dword(*v)) RunHiddenCommand(*on ? commands::HibernationOn : commands::HibernationOff);
    if (const RestoreValue* v = putBack(keys::FileSystem, L"DisableDeleteNotification"))
        if (auto off = Dword(*v)) RunHiddenCommand(commands::DeleteNotification(*off != 0));
    for (auto [key, service] : {std::pair{keys::SysMain, L"SysMain"}, std::pair{keys::DefragSvc, L"defragsvc"},
                                std::pair{keys::WSearch, L"WSearch"}}) {
        const RestoreValue* start = putBack(key, L"Start");
        if (!start) continue;
        auto delayed = steps.find(PlaceId(key, L"DelayedAutoStart"));
        const bool isDelayed = delayed != steps.end() && Dword(*delayed->second.value).value_or(0) != 0;
        const std::optional<std::uint32_t> type = Dword(*start);
        const Str word = type ? StartWord(*type, isDelayed) : L"";
        if (!word.empty()) RunHiddenCommand(commands::ServiceStartType(service, word));
    }
}

}  // namespace korvane
