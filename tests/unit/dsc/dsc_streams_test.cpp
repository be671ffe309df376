// What the console program adds: its steps as the configuration engine's trace lines, and the
// deadline of standard input.
#include <gtest/gtest.h>

#include "dsc/dsc_document.h"
#include "dsc/dsc_streams.h"
#include "json/json_input.h"

namespace korvane::test {
namespace {

// One JSON object per line, its one member the level as DSC's engine looks it up (lower case,
// "warn" not "warning"), the text whole whatever it holds.
TEST(TraceLine, OneObjectWithTheLevelAsItsMember) {
    const struct {
        TraceLevel level;
        const char* key;
    } levels[] = {{TraceLevel::Error, "error"}, {TraceLevel::Warn, "warn"}, {TraceLevel::Info, "info"}};
    const Str text = L"Запись \"EnableSuperfetch\"\r\n\tгде\\то";
    for (const auto& l : levels) {
        const std::string line = TraceLine(l.level, text);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
        std::string error;
        const std::optional<JsonValue> v = ParseJson(line, &error);
        ASSERT_TRUE(v) << error;
        ASSERT_EQ(v->members.size(), 1u);
        EXPECT_EQ(v->members[0].first, l.key);
        EXPECT_EQ(v->members[0].second.text, StrToUtf8(text));
    }
    // The error line of an outcome is the same line, so the console program writes it once.
    EXPECT_EQ(TraceLine(TraceLevel::Error, L"a \"b\""), ErrorLine("a \"b\""));
}

TEST(InputDeadline, ASettingOnlyShortensTheWait) {
    const std::pair<std::optional<Str>, unsigned> cases[] = {
        {std::nullopt, 30000},   {Str(L""), 30000},      {Str(L"1"), 1},         {Str(L"1500"), 1500},
        {Str(L"30000"), 30000},  {Str(L"30001"), 30000}, {Str(L"0"), 30000},     {Str(L"99999"), 30000},
        {Str(L"123456"), 30000}, {Str(L"-5"), 30000},    {Str(L"2 000"), 30000}, {Str(L"0x10"), 30000},
    };
    for (const auto& [setting, ms] : cases)
        EXPECT_EQ(InputDeadlineMs(setting), ms) << (setting ? StrToUtf8(*setting) : "none");
    EXPECT_EQ(InputDidNotEnd(30000),
              "the input did not end within 30 s (standard input was never closed); nothing changed");
    EXPECT_NE(InputDidNotEnd(1500).find("within 2 s"), std::string::npos);
}

}  // namespace
}  // namespace korvane::test
