#include "engine/value_sources.h"

namespace korvane {

const wchar_t* const kWrittenKey = L"SOFTWARE\\Korvane\\Written";
const wchar_t* const kWrittenAtKey = L"SOFTWARE\\Korvane\\WrittenAt";

namespace {

StoredValue Dword(std::uint32_t v) {
    return {kRegDword,
            {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
             static_cast<std::uint8_t>(v >> 24)}};
}

StoredValue Text(const wchar_t* text) {
    StoredValue v{kRegSz, {}};
    for (const wchar_t* c = text; *c; ++c) {
        v.data.push_back(static_cast<std::uint8_t>(*c & 0xFF));
        v.data.push_back(static_cast<std::uint8_t>((*c >> 8) & 0xFF));
    }
    v.data.push_back(0);
    v.data.push_back(0);
    return v;
}

Str PlaceName(Option o) { return Str(PlaceOf(o).key) + L"\\" + PlaceOf(o).name; }

// A value of ours, read back; nullopt when there is none or it cannot be read.
std::optional<StoredValue> Read(RegistryApi& registry, const Str& key, const Str& name) {
    StoredValue v;
    if (ReadValue(registry, key, name, &v) != kErrSuccess) return std::nullopt;
    return v;
}

Str TextOf(const StoredValue& v) {
    Str s;
    if (v.type != kRegSz) return s;
    for (size_t i = 0; i + 1 < v.data.size(); i += 2) {
        const wchar_t c = static_cast<wchar_t>(v.data[i] | (v.data[i + 1] << 8));
        if (!c) break;
        s += c;
    }
    return s;
}

bool Same(const StoredValue& a, const StoredValue& b) { return a.type == b.type && a.data == b.data; }

bool Digits(const Str& s, size_t at, size_t count, int* out) {
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < L'0' || s[i] > L'9') return false;
        v = v * 10 + (s[i] - L'0');
    }
    *out = v;
    return true;
}

int DaysIn(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool Later(const CivilTime& a, const CivilTime& b) {
    const int x[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const int y[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i)
        if (x[i] != y[i]) return x[i] > y[i];
    return false;
}

}  // namespace

std::optional<CivilTime> ParseUtcTime(const Str& text) {
    const Str form = L"####-##-##T##:##:##Z";
    if (text.size() != form.size()) return std::nullopt;
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] != L'#' && text[i] != form[i]) return std::nullopt;
    CivilTime t;
    if (!Digits(text, 0, 4, &t.year) || !Digits(text, 5, 2, &t.month) || !Digits(text, 8, 2, &t.day) ||
        !Digits(text, 11, 2, &t.hour) || !Digits(text, 14, 2, &t.minute) || !Digits(text, 17, 2, &t.second))
        return std::nullopt;
    // Windows counts its times from 1601.
    if (t.year < 1601 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysIn(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

// A command option's is the first value its command changes: TRIM's (fsutil), hibernation's (powercfg).
Place PlaceOf(Option option) { return PlacesOf(option).front(); }

StoredValue WrittenFor(Option option, bool on) {
    const OptionInfo& row = Info(option);
    if (row.hook == OptionHook::Trim) return Dword(0);  // only ever turned on
    if (row.kind == OptionKind::Command) return Dword(on ? 0 : 1);
    // sc's "disabled" is the value that reads as on; cleared, the service starts on demand.
    if (row.kind == OptionKind::ServiceStart) return Dword(on ? static_cast<std::uint32_t>(row.tickedWhen) : 3);
    const Setting& setting = on ? row.ticked : row.cleared;
    if (row.type == ValueType::String) return Text(setting.text);
    return Dword(static_cast<std::uint32_t>(setting.number));
}

void RememberWritten(RegistryApi& registry, const std::vector<std::pair<Option, bool>>& written, const Str& utcTime) {
    if (written.empty()) return;
    RegistryApi::Key values = 0, times = 0;
    if (registry.OpenKey(RootKey::LocalMachine, kWrittenKey, kAccessRule, true, &values) != kErrSuccess) return;
    if (registry.OpenKey(RootKey::LocalMachine, kWrittenAtKey, kAccessRule, true, &times) != kErrSuccess) {
        registry.CloseKey(values);
        return;
    }
    const StoredValue when = Text(utcTime.c_str());
    for (const auto& [option, on] : written) {
        const StoredValue v = WrittenFor(option, on);
        const Str name = PlaceName(option);
        registry.SetValue(values, name, v.type, v.data.data(), static_cast<std::uint32_t>(v.data.size()));
        registry.SetValue(times, name, when.type, when.data.data(), static_cast<std::uint32_t>(when.data.size()));
    }
    registry.CloseKey(times);
    registry.CloseKey(values);
}

std::vector<OptionSource> ReadSources(RegistryApi& registry, const KeptRecord& kept) {
    const std::optional<OriginalRecord>& record = kept.record;
    const bool damaged = kept.outcome == RecordOutcome::Damaged;
    std::vector<OptionSource> out;
    for (const OptionInfo& row : kCatalogue) {
        const Place place = PlaceOf(row.option);
        OptionSource s{row.option, ValueSource::Changed, Str()};
        StoredValue now;
        const long r = ReadValue(registry, place.key, place.name, &now);
        const std::optional<StoredValue> written = Read(registry, kWrittenKey, PlaceName(row.option));
        if (auto at = Read(registry, kWrittenAtKey, PlaceName(row.option)); at && written) {
            // Only a time of the form an apply notes: anything else there says no time at all.
            const Str text = TextOf(*at);
            if (ParseUtcTime(text))
                s.appliedAt = text;
            else
                s.badWrittenAt = text;
        }

        std::optional<bool> asOriginal;  // unknown without a record of the place
        if (record)
            for (const OriginalValue& o : record->values) {
                if (AsciiUpper(o.key) != AsciiUpper(place.key) || AsciiUpper(o.name) != AsciiUpper(place.name))
                    continue;
                // What the start-up creates where Windows has none is the value Windows uses then.
                if (o.state == ValueState::Absent)
                    asOriginal =
                        r == kErrFileNotFound || (r == kErrSuccess && row.missing == WhenMissing::CreatedAtStart &&
                                                  Same(now, Dword(static_cast<std::uint32_t>(row.missingDefault))));
                if (o.state == ValueState::Present)
                    asOriginal = r == kErrSuccess && o.type == now.type && o.data == now.data;
            }
        if (asOriginal == true || (!asOriginal && !written && !damaged && (r == kErrSuccess || r == kErrFileNotFound)))
            s.source = ValueSource::Windows;
        else if (written && r == kErrSuccess && Same(*written, now))
            s.source = ValueSource::Korvane;
        else if (!written && damaged)
            s.source = ValueSource::Unknown;
        out.push_back(s);
    }
    return out;
}

std::vector<Option> RestartPending(const std::vector<OptionSource>& sources,
                                   const std::optional<CivilTime>& lastStart) {
    std::vector<Option> out;
    if (!lastStart) return out;
    for (const OptionSource& s : sources)
        if (const auto at = ParseUtcTime(s.appliedAt); at && Info(s.option).restart && Later(*at, *lastStart))
            out.push_back(s.option);
    return out;
}

}  // namespace korvane
