#include "engine/original_settings.h"

#include "engine/codec.h"
#include "engine/registry.h"
#include "engine/value_sources.h"

namespace korvane {

namespace {

bool Same(const StoredValue& a, std::uint32_t type, const Bytes& data) { return a.type == type && a.data == data; }

// What a value holds now, as the way back compares it.
std::optional<StoredValue> Now(RegistryApi& registry, const Str& key, const Str& name, long* result) {
    StoredValue v;
    *result = ReadValue(registry, key, name, &v);
    if (*result != kErrSuccess) return std::nullopt;
    return v;
}

// Whether giving the option back would change one of its values. A default the start-up writes
// where Windows had none is what Windows uses then: no difference, as who set it judges it.
bool Differs(RegistryApi& registry, const OptionInfo& row, const std::vector<RestoreKey>& steps) {
    for (const RestoreKey& key : steps) {
        RegistryKey reg(registry);
        if (reg.OpenReadOnly(key.key) == kErrFileNotFound) continue;  // left out: never created
        for (const RestoreValue& v : key.values) {
            if (OwnerOf(key.key, v.name) != row.option) continue;
            long r = 0;
            const std::optional<StoredValue> now = Now(registry, key.key, v.name, &r);
            switch (v.action) {
                case RestoreValue::Action::Unreadable: break;
                case RestoreValue::Action::Set:
                    if (!now || !Same(*now, v.type, v.data)) return true;
                    break;
                case RestoreValue::Action::Remove: {
                    if (!now) break;
                    const auto d = DwordBytes(static_cast<std::uint32_t>(row.missingDefault));
                    const bool startUpDefault = row.key && row.missing == WhenMissing::CreatedAtStart &&
                                                AsciiUpper(v.name) == AsciiUpper(row.value) &&
                                                Same(*now, kRegDword, Bytes(d.begin(), d.end()));
                    if (!startUpDefault) return true;
                    break;
                }
            }
        }
    }
    return false;
}

}  // namespace

OptionWord WordFor(Option option, const StoredValue& value) {
    const OptionInfo& row = Info(option);
    if (row.type == ValueType::String) {
        if (value.type != kRegSz && value.type != kRegExpandSz) return OptionWord::Off;
        Str text = Utf16Units(value.data.data(), value.data.size());
        text = text.substr(0, text.find(L'\0'));
        return text == row.tickedText ? OptionWord::On : OptionWord::Off;
    }
    if (value.type != kRegDword || value.data.size() != 4) return OptionWord::Off;
    return static_cast<std::int32_t>(DwordFrom(value.data.data())) == row.tickedWhen ? OptionWord::On : OptionWord::Off;
}

OriginalSettings ReadOriginalSettings(RegistryApi& registry, const SystemState& state) {
    const KeptRecord kept = ReadOriginalValues(registry);
    OriginalSettings out;
    out.record = kept.outcome;
    if (kept.record) out.capturedAt = kept.record->capturedAt;
    const std::vector<RestoreKey> steps =
        kept.record ? RestoreSteps(*kept.record, state.isServer) : std::vector<RestoreKey>{};
    const std::vector<OriginalValue> none;
    for (const OptionInfo& row : kCatalogue) {
        const Place place = PlaceOf(row.option);
        OriginalSetting s{row.option};
        for (const OriginalValue& v : kept.record ? kept.record->values : none) {
            if (AsciiUpper(v.key) != AsciiUpper(place.key) || AsciiUpper(v.name) != AsciiUpper(place.name)) continue;
            s.before = v.state == ValueState::Present  ? WordFor(row.option, {v.type, v.data})
                       : v.state == ValueState::Absent ? OptionWord::NoValue
                                                       : OptionWord::Unknown;
        }
        long r = 0;
        const std::optional<StoredValue> now = Now(registry, place.key, place.name, &r);
        s.now = now ? WordFor(row.option, *now) : r == kErrFileNotFound ? OptionWord::NoValue : OptionWord::Unknown;
        RegistryKey key(registry);
        // Its key gone since the start (a service uninstalled): nothing of it is here to give back.
        if (!kept.record)
            s.notOffered = NotOffered::NotRecorded;
        else if (!state.Available(row.option) || key.OpenReadOnly(place.key) == kErrFileNotFound)
            s.notOffered = NotOffered::NotHere;
        else if (s.before == OptionWord::Unknown)
            s.notOffered = NotOffered::NotRecorded;
        else
            s.notOffered = Differs(registry, row, steps) ? NotOffered::None : NotOffered::AsRecorded;
        out.options.push_back(s);
    }
    return out;
}

}  // namespace korvane
