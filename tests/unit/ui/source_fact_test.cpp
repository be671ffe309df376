// The footer's added fact: the text for each source, the date Korvane wrote it in local time, and
// nothing for an option this system cannot change.
#include <gtest/gtest.h>

#include "desktop.h"
#include "ui/source_fact.h"

namespace korvane::test {
namespace {

struct FactCase {
    const char* name;
    ValueSource source;
    const char* appliedAt;
    std::optional<int> utcOffsetHours;
    const char* fact;
};

class SourceFactTexts : public ::testing::TestWithParam<FactCase> {};
TEST_P(SourceFactTexts, SaysWhoSetItAndWhenKorvaneWroteIt) {
    Journal journal;
    FakeSystem system(journal);
    system.utcOffsetHours = GetParam().utcOffsetHours;
    SystemState state;
    const auto facts =
        SourceFacts({{Option::Prefetcher, GetParam().source, Utf8ToStr(GetParam().appliedAt)}}, state, system);
    EXPECT_EQ(Narrow(facts[static_cast<size_t>(Option::Prefetcher)]), GetParam().fact);
    EXPECT_EQ(facts[static_cast<size_t>(Option::Trim)], L"") << "an option the sources do not name";
}
INSTANTIATE_TEST_SUITE_P(
    Sources, SourceFactTexts,
    ::testing::Values(
        FactCase{"Windows", ValueSource::Windows, "", 3, "как в Windows"},
        FactCase{"WindowsAfterKorvaneWroteItsValue", ValueSource::Windows, "2026-12-19T16:00:00Z", 3, "как в Windows"},
        FactCase{"Korvane", ValueSource::Korvane, "2026-12-19T16:00:00Z", 3, "задано Korvane\r\n19.12.2026"},
        // The local date: in Moscow this was already the next year.
        FactCase{"KorvaneLocalDate", ValueSource::Korvane, "2026-12-31T22:30:00Z", 3, "задано Korvane\r\n01.01.2027"},
        FactCase{"KorvaneWestOfUtc", ValueSource::Korvane, "2028-03-01T03:00:00Z", -5, "задано Korvane\r\n29.02.2028"},
        FactCase{"KorvaneTimeZoneUnknown", ValueSource::Korvane, "2026-12-19T16:00:00Z", std::nullopt,
                 "задано Korvane"},
        FactCase{"KorvaneWithoutATime", ValueSource::Korvane, "", 3, "задано Korvane"},
        FactCase{"KorvaneNoSuchDay", ValueSource::Korvane, "2026-02-29T10:00:00Z", 3, "задано Korvane"},
        FactCase{"KorvaneNoSuchHour", ValueSource::Korvane, "2026-12-19T24:00:00Z", 3, "задано Korvane"},
        FactCase{"KorvaneLocalForm", ValueSource::Korvane, "2026-12-19 16:00:00", 3, "задано Korvane"},
        FactCase{"KorvaneTrailingText", ValueSource::Korvane, "2026-12-19T16:00:00Z1", 3, "задано Korvane"},
        FactCase{"KorvaneSign", ValueSource::Korvane, "2026-+2-19T16:00:00Z", 3, "задано Korvane"},
        FactCase{"Changed", ValueSource::Changed, "2026-12-19T16:00:00Z", 3, "изменено извне"},
        FactCase{"Unknown", ValueSource::Unknown, "", 3, "кем задано —\r\nнеизвестно"}),
    [](const ::testing::TestParamInfo<FactCase>& i) { return std::string(i.param.name); });

// A box this system cannot change is grey and says nothing more about its value.
TEST(SourceFact, NothingForAnOptionThisSystemCannotChange) {
    Journal journal;
    FakeSystem system(journal);
    SystemState state;
    state.isServer = true;
    state.servicesMissing.Add(Option::Indexing);
    const auto facts = SourceFacts({{Option::SystemRestore, ValueSource::Windows, L""},
                                    {Option::Indexing, ValueSource::Windows, L""},
                                    {Option::Superfetch, ValueSource::Changed, L""}},
                                   state, system);
    EXPECT_EQ(facts[static_cast<size_t>(Option::SystemRestore)], L"");
    EXPECT_EQ(facts[static_cast<size_t>(Option::Indexing)], L"");
    EXPECT_EQ(Narrow(facts[static_cast<size_t>(Option::Superfetch)]), "изменено извне");
}

}  // namespace
}  // namespace korvane::test
