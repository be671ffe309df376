// The way back without a file: the kept record put back, and made to take effect.
#include <map>
#include <set>

#include "engine/registry.h"
#include "engine/tuner.h"

namespace korvane {

namespace {

std::optional<std::uint32_t> Dword(const RestoreValue& v) {
    if (v.action != RestoreValue::Action::Set || v.type != kRegDword || v.data.size() != 4) return std::nullopt;
    return v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<std::uint32_t>(v.data[3]) << 24);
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

struct Step {
    const RestoreValue* value;
    bool putBack;  // it was not as recorded, and is now
};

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
    auto id = [](const Str& key, const Str& name) { return AsciiUpper(key) + L'\0' + AsciiUpper(name); };
    bool changed = false;
    for (const RestoreKey& key : keysBack) {
        if (gone.count(AsciiUpper(key.key))) continue;
        for (const RestoreValue& v : key.values) {
            Step& step = steps[id(key.key, v.name)] = {&v, false};
            if (v.action == RestoreValue::Action::Unreadable) continue;
            StoredValue now;
            const long r = ReadValue(platform.registry, key.key, v.name, &now);
            RegistryKey reg(platform.registry);
            if (v.action == RestoreValue::Action::Remove) {
                if (r == kErrFileNotFound) continue;
                reg.OpenKey(key.key, false);
                if (!reg.DeleteValue(v.name)) throw RegistryError(Format1(L"Failed to delete '%s'", v.name));
            } else {
                if (r == kErrSuccess && now.type == v.type && now.data == v.data) continue;
                reg.OpenKey(key.key, false);  // never created: gone meanwhile, the write fails
                reg.WriteRaw(v.name, v.type, v.data);
            }
            step.putBack = changed = true;
        }
    }

    // What makes the values put back take effect now, as they were recorded.
    auto putBack = [&](const Str& key, const Str& name) -> const RestoreValue* {
        auto it = steps.find(id(key, name));
        return it != steps.end() && it->second.putBack ? it->second.value : nullptr;
    };
    if (const RestoreValue* v = putBack(L"SYSTEM\\CurrentControlSet\\Control\\Power", L"HibernateEnabled"))
        if (auto on = Dword(*v)) RunHiddenCommand(*on ? commands::HibernationOn : commands::HibernationOff);
    if (const RestoreValue* v = putBack(keys::FileSystem, L"DisableDeleteNotification"))
        if (auto off = Dword(*v))
            RunHiddenCommand(Str(L"/c fsutil behavior set disabledeletenotify ") + (*off ? L"1" : L"0"));
    for (auto [key, service] : {std::pair{keys::SysMain, L"SysMain"}, std::pair{keys::DefragSvc, L"defragsvc"},
                                std::pair{keys::WSearch, L"WSearch"}}) {
        const RestoreValue* start = putBack(key, L"Start");
        if (!start) continue;
        auto delayed = steps.find(id(key, L"DelayedAutoStart"));
        const bool isDelayed = delayed != steps.end() && Dword(*delayed->second.value).value_or(0) != 0;
        const std::optional<std::uint32_t> type = Dword(*start);
        const Str word = type ? StartWord(*type, isDelayed) : L"";
        if (!word.empty()) RunHiddenCommand(L"/c sc config " + Str(service) + L" start= " + word);
    }
    return changed ? Restored::Changed : Restored::AlreadyAsRecorded;
}

}  // namespace korvane
