// The report's time: ISO 8601 with this computer's offset, across a day's end either way, and
// in UTC with "Z" when the time zone cannot be told.
#include <gtest/gtest.h>

#include "engine/iso_time.h"
#include "machine.h"

namespace korvane::test {
namespace {

TEST(IsoTime, LocalTimeWithItsOffsetOrUtc) {
    struct Case {
        const wchar_t* utc;
        std::optional<int> offsetHours;
        const char* text;
    };
    for (const Case& c : {
             Case{L"2026-12-16T09:00:00Z", 3, "2026-12-16T12:00:00+03:00"},
             Case{L"2026-12-31T22:30:15Z", 3, "2027-01-01T01:30:15+03:00"},
             Case{L"2027-01-01T02:00:00Z", -5, "2026-12-31T21:00:00-05:00"},
             Case{L"2028-02-28T23:00:00Z", 1, "2028-02-29T00:00:00+01:00"},
             Case{L"2026-06-01T08:00:00Z", 0, "2026-06-01T08:00:00+00:00"},
             Case{L"2026-12-16T09:00:00Z", std::nullopt, "2026-12-16T09:00:00Z"},
         }) {
        Machine m;
        m.system.utcTime = c.utc;
        m.system.utcOffsetHours = c.offsetHours;
        EXPECT_EQ(Narrow(IsoTimeWithOffset(m.system)), c.text) << Narrow(c.utc);
    }
}

}  // namespace
}  // namespace korvane::test
