// The configuration engine's input: strict JSON, then the instance's properties from it.
#include <gtest/gtest.h>

#include "dsc/dsc_document.h"
#include "json/json_input.h"
#include "json/json_writer.h"

namespace korvane::test {
namespace {

struct JsonCase {
    const char* what;
    std::string bytes;
    const char* refusal;  // part of the reason; null: accepted
};
std::ostream& operator<<(std::ostream& os, const JsonCase& c) { return os << c.what; }

// {"a":{"a":...{}...}}, depth objects deep.
std::string Nested(int depth) {
    std::string s;
    for (int i = 1; i < depth; ++i) s += "{\"a\":";
    return s + "{}" + std::string(static_cast<std::size_t>(depth - 1), '}');
}

class ParseJsonTest : public ::testing::TestWithParam<JsonCase> {};
TEST_P(ParseJsonTest, AcceptsOnlyStrictJson) {
    std::string error;
    const std::optional<JsonValue> v = ParseJson(GetParam().bytes, &error);
    if (!GetParam().refusal) {
        EXPECT_TRUE(v.has_value()) << error;
    } else {
        EXPECT_FALSE(v.has_value());
        EXPECT_NE(error.find(GetParam().refusal), std::string::npos) << error;
    }
}
INSTANTIATE_TEST_SUITE_P(
    Table, ParseJsonTest,
    ::testing::Values(
        JsonCase{"compact object", R"({"trim":true,"superfetchOff":false})", nullptr},
        JsonCase{"white space around", " \r\n\t{ \"a\" : [ 1 , -0.5e+3 , null , \"x\" ] }\n", nullptr},
        JsonCase{"escapes and a surrogate pair", R"({"\u0074\"\\\/\b\f\n\r\t":"\ud83d\ude00"})", nullptr},
        JsonCase{"UTF-8 text", "{\"a\":\"\xd0\x9a\xe2\x82\xac\xf0\x9f\x98\x80\"}", nullptr},
        JsonCase{"nesting at the limit", std::string(32, '[') + std::string(32, ']'), nullptr},
        JsonCase{"nesting too deep", std::string(33, '[') + std::string(33, ']'), "nested too deeply"},
        JsonCase{"objects nested at the limit", Nested(32), nullptr},
        JsonCase{"objects nested too deep", Nested(33), "nested too deeply"},
        JsonCase{"objects and arrays at the limit", "[" + Nested(31) + "]", nullptr},
        JsonCase{"empty", "", "a value is missing"}, JsonCase{"two documents", "{}{}", "unexpected data after"},
        JsonCase{"trailing comma in an object", R"({"trim":true,})", "property name"},
        JsonCase{"trailing comma in an array", "[1,]", "unexpected character"},
        JsonCase{"line comment", "{\"trim\":true // on\n}", "',' or '}'"},
        JsonCase{"block comment", "/* x */{}", "unexpected character"},
        JsonCase{"duplicate name", R"({"trim":true,"trim":false})", "duplicate property name"},
        JsonCase{"duplicate through an escape", R"({"trim":true,"tr\u0069m":true})", "duplicate property name"},
        JsonCase{"single quotes", "{'trim':true}", "property name"},
        JsonCase{"unquoted name", "{trim:true}", "property name"},
        JsonCase{"capitalised literal", R"({"trim":True})", "unexpected character"},
        JsonCase{"truncated literal", R"({"trim":tru})", "invalid literal"},
        JsonCase{"leading zero", "[01]", "leading zero"}, JsonCase{"bare dot", "[1.]", "invalid number"},
        JsonCase{"plus sign", "[+1]", "unexpected character"}, JsonCase{"NaN", "[NaN]", "unexpected character"},
        JsonCase{"raw control character", "[\"a\x01\"]", "control character"},
        JsonCase{"raw line break in a string", "[\"a\nb\"]", "control character"},
        JsonCase{"unknown escape", R"(["\x41"])", "invalid escape"},
        JsonCase{"short \\u escape", R"(["\u12"])", "invalid \\u escape"},
        JsonCase{"lone high surrogate", R"(["\ud800"])", "unpaired surrogate"},
        JsonCase{"lone low surrogate", R"(["\udc00"])", "unpaired surrogate"},
        JsonCase{"high surrogate and a letter", R"(["\ud800\u0041"])", "unpaired surrogate"},
        JsonCase{"unterminated string", "[\"abc", "unterminated string"},
        JsonCase{"byte-order mark", "\xef\xbb\xbf{}", "byte-order mark"},
        JsonCase{"overlong slash", "[\"\xc0\xaf\"]", "not valid UTF-8 at byte 2"},
        JsonCase{"overlong three bytes", "[\"\xe0\x80\xaf\"]", "not valid UTF-8"},
        JsonCase{"overlong four bytes", "[\"\xf0\x80\x80\xaf\"]", "not valid UTF-8"},
        JsonCase{"encoded surrogate", "[\"\xed\xa0\x80\"]", "not valid UTF-8"},
        JsonCase{"past U+10FFFF", "[\"\xf4\x90\x80\x80\"]", "not valid UTF-8"},
        JsonCase{"F5 lead byte", "[\"\xf5\x80\x80\x80\"]", "not valid UTF-8"},
        JsonCase{"stray continuation", "[\"\x80\"]", "not valid UTF-8"},
        JsonCase{"continuation missing", "[\"\xe2\x82\"]", "not valid UTF-8"},
        JsonCase{"truncated at the end", "[\"\xe2\x82", "not valid UTF-8"},
        // The same character whole at the very end is UTF-8: the string is what lacks its end.
        JsonCase{"a whole character at the end", "[\"\xe2\x82\xac", "unterminated string at byte 5"},
        JsonCase{"a whole four-byte character at the end", "[\"\xf0\x9f\x98\x80", "unterminated string at byte 6"},
        JsonCase{"UTF-16", std::string("{\0}\0", 4), "property name in double quotes"},
        JsonCase{"larger than 64 KiB", "[\"" + std::string(kJsonInputMaxBytes, 'a') + "\"]", "larger than 65536"}));

TEST(ParseJson, KeepsNamesValuesAndOrder) {
    std::string error;
    const std::optional<JsonValue> v = ParseJson(R"({"b":"\u00e9\ud83d\ude00","a":[true,12.5e-1]})", &error);
    ASSERT_TRUE(v) << error;
    ASSERT_EQ(v->members.size(), 2u);
    EXPECT_EQ(v->members[0].first, "b");
    EXPECT_EQ(v->members[0].second.text, "\xc3\xa9\xf0\x9f\x98\x80");
    const JsonValue* a = v->Find("a");
    ASSERT_TRUE(a && a->kind == JsonValue::Kind::Array && a->items.size() == 2u);
    EXPECT_TRUE(a->items[0].boolean);
    EXPECT_EQ(a->items[1].text, "12.5e-1");
    // Exactly at the limit is accepted.
    EXPECT_TRUE(ParseJson("[\"" + std::string(kJsonInputMaxBytes - 4, 'a') + "\"]", &error)) << error;
}

// ---- the instance's properties

struct InputCase {
    const char* what;
    std::string bytes;
    std::string refusal;  // empty: accepted
};
std::ostream& operator<<(std::ostream& os, const InputCase& c) { return os << c.what; }
class ReadDscInputTest : public ::testing::TestWithParam<InputCase> {};
TEST_P(ReadDscInputTest, RefusesWhatIsNotAnInstance) {
    std::string error;
    const std::optional<DscInput> in = ReadDscInput(GetParam().bytes, false, &error);
    if (GetParam().refusal.empty()) {
        EXPECT_TRUE(in.has_value()) << error;
    } else {
        EXPECT_FALSE(in.has_value());
        EXPECT_NE(error.find(GetParam().refusal), std::string::npos) << error;
    }
}
INSTANTIATE_TEST_SUITE_P(
    Table, ReadDscInputTest,
    ::testing::Values(
        InputCase{"every option", R"({"trim":true,"superfetchOff":true,"prefetcherOff":true,"kernelInMemory":true,
            "largeSystemCache":true,"ntfsMemoryUnlimited":true,"bootDefragOff":true,"layoutIniOff":true,
            "shortNamesOff":true,"indexingOff":true,"hibernationOff":true,"systemRestoreOff":true,
            "defragServiceOff":true,"pageFileClearingOff":true,"allowAnyDrive":false})",
                  ""},
        // What get returns may come back as the desired state: its read-only properties are ignored.
        InputCase{"a state from get", R"({"trim":false,"computer":"PC","sources":{"trim":"windows"},
            "appliedAt":{},"_inDesiredState":true,"_restartRequired":[{"system":"PC"}],
            "_metadata":{"Microsoft.DSC":{"context":"configuration"}}})",
                  ""},
        InputCase{"empty object", "{}", ""}, InputCase{"no input", " \r\n", "no input"},
        InputCase{"unknown property", R"({"trim":true,"turbo":true})", "unknown property 'turbo'"},
        InputCase{"name in another case", R"({"Trim":true})", "unknown property 'Trim'"},
        InputCase{"canonical property not ours", R"({"_exist":true})", "unknown property '_exist'"},
        InputCase{"a long unknown name is cut", "{\"" + std::string(200, 'x') + "\":1}",
                  "unknown property '" + std::string(64, 'x') + "...'"},
        InputCase{"string for a boolean", R"({"trim":"true"})", "property 'trim' must be a boolean"},
        InputCase{"number for a boolean", R"({"hibernationOff":1})", "property 'hibernationOff' must be a boolean"},
        InputCase{"null for a boolean", R"({"indexingOff":null})", "must be a boolean"},
        InputCase{"allowAnyDrive not a boolean", R"({"allowAnyDrive":"yes"})", "'allowAnyDrive' must be a boolean"},
        InputCase{"read-only property of the wrong type", R"({"sources":"windows"})", "'sources' has the wrong type"},
        InputCase{"an array", R"([{"trim":true}])", "must be one JSON object"},
        InputCase{"a string", R"("trim")", "must be one JSON object"},
        InputCase{"invalid JSON", R"({"trim":true,})", "invalid JSON input"},
        InputCase{"invalid UTF-8 in a name", "{\"tr\xc0\xafim\":true}", "not valid UTF-8"}));

TEST(ReadDscInput, NamesWhatItAsksForAndWhatIf) {
    std::string error;
    std::optional<DscInput> in =
        ReadDscInput(R"({"superfetchOff":true,"hibernationOff":false,"allowAnyDrive":true})", false, &error);
    ASSERT_TRUE(in) << error;
    EXPECT_TRUE(in->present.Has(Option::Superfetch) && in->on.Has(Option::Superfetch));
    EXPECT_TRUE(in->present.Has(Option::Hibernation) && !in->on.Has(Option::Hibernation));
    EXPECT_FALSE(in->present.Has(Option::Trim));
    EXPECT_TRUE(in->allowAnyDrive);
    EXPECT_FALSE(in->whatIf);

    in = ReadDscInput(R"({"_metadata":{"Microsoft.DSC":{"executionType":"WhatIf"}}})", false, &error);
    ASSERT_TRUE(in) << error;
    EXPECT_TRUE(in->whatIf);
    // get and export may come without input.
    in = ReadDscInput("", true, &error);
    ASSERT_TRUE(in);
    EXPECT_FALSE(in->present.Any());
}

// ---- the lines written

TEST(DscLines, StateNamesAndErrorAreOneLineOfJsonEach) {
    DscState s;
    s.on.Add(Option::Trim);
    s.on.Add(Option::ClearPageFile);
    s.computer = L"PC-\"1\"";
    s.sources = {{Option::Trim, ValueSource::Windows},
                 {Option::Superfetch, ValueSource::Korvane},
                 {Option::Prefetcher, ValueSource::Unknown}};
    s.appliedAt = {{Option::Superfetch, L"2026-12-19T16:00:00Z"}};
    s.inDesiredState = false;
    s.restartRequired = true;
    s.whatIf = std::vector<Str>{L"Run \"C:\\cmd.exe\" /c x", Str(1, wchar_t(0xD800))};
    const std::string line = StateLine(s);
    EXPECT_EQ(line,
              R"({"trim":true,"superfetchOff":false,"prefetcherOff":false,"kernelInMemory":false,)"
              R"("largeSystemCache":false,"ntfsMemoryUnlimited":false,"bootDefragOff":false,"layoutIniOff":false,)"
              R"("shortNamesOff":false,"indexingOff":false,"hibernationOff":false,"systemRestoreOff":false,)"
              R"("defragServiceOff":false,"pageFileClearingOff":true,"computer":"PC-\"1\"",)"
              R"("sources":{"trim":"windows","superfetchOff":"korvane","prefetcherOff":"unknown"},)"
              R"("appliedAt":{"superfetchOff":"2026-12-19T16:00:00Z"},"_inDesiredState":false,)"
              R"("_restartRequired":[{"system":"PC-\"1\""}],"_metadata":{)"
              "\"whatIf\":[\"Run \\\"C:\\\\cmd.exe\\\" /c x\",\"\xef\xbf\xbd\"]}}\n");
    std::string error;
    EXPECT_TRUE(ParseJson(line, &error)) << error;
    EXPECT_EQ(NamesLine({Option::Superfetch, Option::Prefetcher}), "[\"superfetchOff\",\"prefetcherOff\"]\n");
    EXPECT_EQ(NamesLine({}), "[]\n");
    EXPECT_EQ(ErrorLine("bad\n\"input\""), "{\"error\":\"bad\\n\\\"input\\\"\"}\n");
    // A document read back is written again on one line, numbers as written; the same writer
    // indents for people.
    const std::optional<JsonValue> doc =
        ParseJson("{ \"a\" : [ 1.50 , null , { } , [ ] ] ,\n \"b\" : \"\\u00e9\" }", &error);
    ASSERT_TRUE(doc) << error;
    JsonWriter j(JsonWriter::Layout::Compact);
    j.BeginArray().Value(*doc).EndArray();
    EXPECT_EQ(j.Text(), "[{\"a\":[1.50,null,{},[]],\"b\":\"\xc3\xa9\"}]\n");
    JsonWriter indented;
    indented.BeginArray().Value(*doc).EndArray();
    EXPECT_EQ(indented.Text(),
              "[\n  {\n    \"a\": [\n      1.50,\n      null,\n      {},\n      []\n    ],\n    \"b\": \"\xc3\xa9\"\n  "
              "}\n]\n");
}

}  // namespace
}  // namespace korvane::test
