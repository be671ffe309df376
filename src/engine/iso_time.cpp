#include "engine/iso_time.h"

#include "engine/value_sources.h"

namespace korvane {

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

long long Seconds(const CivilTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

Str Two(int v) { return Str(1, static_cast<wchar_t>(L'0' + v / 10)) + static_cast<wchar_t>(L'0' + v % 10); }

}  // namespace

Str IsoTimeWithOffset(SystemApi& system) {
    const Str utcText = system.UtcTimeText();
    const std::optional<CivilTime> utc = ParseUtcTime(utcText);
    const std::optional<CivilTime> local = utc ? system.LocalTimeOf(*utc) : std::nullopt;
    if (!local) return utcText;
    const long long offset = (Seconds(*local) - Seconds(*utc)) / 60;
    // Time zones lie within a day of UTC; anything else is no offset to trust.
    if (offset <= -24 * 60 || offset >= 24 * 60) return utcText;
    const long long minutes = offset < 0 ? -offset : offset;
    return std::to_wstring(local->year) + L"-" + Two(local->month) + L"-" + Two(local->day) + L"T" + Two(local->hour) +
           L":" + Two(local->minute) + L":" + Two(local->second) + (offset < 0 ? L"-" : L"+") +
           Two(static_cast<int>(minutes / 60)) + L":" + Two(static_cast<int>(minutes % 60));
}

}  // namespace korvane
