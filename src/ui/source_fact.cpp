#include "ui/source_fact.h"
#include "ui/window_texts.h"

namespace korvane {

namespace {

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

Str TwoDigits(int v) { return Str(1, static_cast<wchar_t>(L'0' + v / 10 % 10)) + static_cast<wchar_t>(L'0' + v % 10); }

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

Str DateText(const CivilTime& t) {
    return TwoDigits(t.day) + L"." + TwoDigits(t.month) + L"." + std::to_wstring(t.year);
}

Str SourceFactText(ValueSource source, const std::optional<CivilTime>& writtenLocal) {
    switch (source) {
        case ValueSource::Windows: return texts::kSourceWindows;
        case ValueSource::Korvane:
            return writtenLocal ? texts::kSourceKorvane + (L"\r\n" + DateText(*writtenLocal)) : texts::kSourceKorvane;
        case ValueSource::Changed: return texts::kSourceChanged;
    }
    return {};
}

std::array<Str, kOptionCount> SourceFacts(const std::vector<OptionSource>& sources, const SystemState& state,
                                          SystemApi& system) {
    std::array<Str, kOptionCount> facts;
    for (const OptionSource& s : sources) {
        if (!state.Available(s.option)) continue;
        std::optional<CivilTime> local;
        if (s.source == ValueSource::Korvane)
            if (const auto utc = ParseUtcTime(s.appliedAt)) local = system.LocalTimeOf(*utc);
        facts[static_cast<size_t>(s.option)] = SourceFactText(s.source, local);
    }
    return facts;
}

}  // namespace korvane
