#include "ui/source_fact.h"
#include "ui/window_texts.h"

namespace korvane {

namespace {

Str TwoDigits(int v) { return Str(1, static_cast<wchar_t>(L'0' + v / 10 % 10)) + static_cast<wchar_t>(L'0' + v % 10); }

}  // namespace

Str DateText(const CivilTime& t) {
    return TwoDigits(t.day) + L"." + TwoDigits(t.month) + L"." + std::to_wstring(t.year);
}

Str SourceFactText(ValueSource source, const std::optional<CivilTime>& writtenLocal) {
    switch (source) {
        case ValueSource::Windows: return texts::kSourceWindows;
        case ValueSource::Korvane:
            return writtenLocal ? texts::kSourceKorvane + (L"\r\n" + DateText(*writtenLocal)) : texts::kSourceKorvane;
        case ValueSource::Changed: return texts::kSourceChanged;
        case ValueSource::Unknown: return texts::kSourceUnknown;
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
