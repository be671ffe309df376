// The configuration engine's manifest: valid JSON that calls the program as /dsc expects, and a
// schema made from the same property table the program reads and writes.
#include <gtest/gtest.h>

#include <set>

#include "cli/command_line.h"
#include "cli/dsc_document.h"
#include "cli/dsc_manifest.h"
#include "cli/json_input.h"
#include "json_lookup.h"

namespace korvane::test {
namespace {

JsonValue Manifest() {
    std::string error;
    std::optional<JsonValue> m = ParseJson(DscManifest("2.10", "Korvane x64.exe"), &error);
    EXPECT_TRUE(m) << error;
    return m ? *m : JsonValue();
}

// What the engine accepts: the manifest's top-level names and each operation's fields (it refuses
// a manifest with a name it does not know), and the arguments /dsc expects.
TEST(DscManifest, CallsEachOperationWithItsWordsOnStandardInput) {
    const JsonValue m = Manifest();
    const std::set<std::string> topLevel = {"$schema", "type", "version", "description", "tags",      "get",
                                            "test",    "set",  "whatIf",  "export",      "exitCodes", "schema"};
    for (const auto& [name, value] : m.members) EXPECT_TRUE(topLevel.count(name)) << name;
    EXPECT_EQ(At(m, "type").text, "Korvane/SsdTuning");
    EXPECT_EQ(At(m, "version").text, "2.10.0");
    struct Case {
        const char* operation;
        std::vector<std::string> args;
        const char* returns;  // nullptr: none
        bool pretest;
    };
    const Case cases[] = {
        {"get", {"/dsc", "get"}, nullptr, false},       {"test", {"/dsc", "test"}, "stateAndDiff", false},
        {"set", {"/dsc", "set"}, "stateAndDiff", true}, {"whatIf", {"/dsc", "set", "/whatif"}, "stateAndDiff", true},
        {"export", {"/dsc", "export"}, nullptr, false},
    };
    const std::set<std::string> fields = {"executable", "args", "input", "implementsPretest", "return"};
    for (const Case& c : cases) {
        const JsonValue* o = m.Find(c.operation);
        ASSERT_TRUE(o) << c.operation;
        for (const auto& [name, value] : o->members) EXPECT_TRUE(fields.count(name)) << c.operation << " " << name;
        EXPECT_EQ(At(*o, "executable").text, "Korvane x64.exe");
        std::vector<std::string> args;
        for (const JsonValue& a : At(*o, "args").items) args.push_back(a.text);
        EXPECT_EQ(args, c.args) << c.operation;
        EXPECT_EQ(At(*o, "input").text, "stdin");
        EXPECT_EQ(o->Find("return") ? At(*o, "return").text : "", c.returns ? c.returns : "") << c.operation;
        EXPECT_EQ(o->Find("implementsPretest") != nullptr, c.pretest) << c.operation;
    }
    // Every code the operations end with is explained.
    for (ExitCode c : {ExitCode::Success, ExitCode::Failed, ExitCode::AnotherInstance, ExitCode::FileDamaged,
                       ExitCode::DirectoryNotWritable, ExitCode::UnsupportedPlatform, ExitCode::Usage})
        EXPECT_TRUE(At(m, "exitCodes").Find(std::to_string(static_cast<int>(c)))) << static_cast<int>(c);
    EXPECT_EQ(SemanticVersion("3.1.4"), "3.1.4");
    EXPECT_EQ(SemanticVersion("3"), "3.0.0");
}

TEST(DscManifest, SchemaTypesAndDescribesEveryPropertyAndAllowsNoOther) {
    const JsonValue m = Manifest();
    const JsonValue* schema = &At(m, "schema", "embedded");
    EXPECT_EQ(At(*schema, "type").text, "object");
    EXPECT_FALSE(At(*schema, "additionalProperties").boolean);
    const JsonValue* props = &At(*schema, "properties");
    std::set<std::string> readOnly;
    for (const auto& [name, p] : props->members) {
        EXPECT_TRUE(p.Find("type") || p.Find("$ref")) << name;
        EXPECT_FALSE(At(p, "description").text.empty()) << name;
        if (p.Find("readOnly") && At(p, "readOnly").boolean) readOnly.insert(name);
    }
    for (const OptionInfo& p : kCatalogue) {
        ASSERT_TRUE(props->Find(p.property)) << p.property;
        EXPECT_EQ(At(*props, p.property, "type").text, "boolean");
        EXPECT_EQ(At(*props, p.property, "description").text, p.summary);
        EXPECT_TRUE(At(*props, "sources", "properties").Find(p.property)) << p.property;
        EXPECT_TRUE(At(*props, "appliedAt", "properties").Find(p.property)) << p.property;
    }
    EXPECT_EQ(props->members.size(), kCatalogue.size() + 8);
    EXPECT_EQ(readOnly, (std::set<std::string>{"computer", "systemDrive", "sources", "appliedAt", "_inDesiredState",
                                               "_restartRequired", "_metadata"}));
    EXPECT_TRUE(At(*props, "allowAnyDrive", "writeOnly").boolean);
    EXPECT_NE(At(*props, "_inDesiredState", "$ref").text.find("inDesiredState.json"), std::string::npos);
    EXPECT_EQ(At(*props, "_restartRequired", "items", "properties", "system", "type").text, "string");
    const JsonValue* metadata = &At(*props, "_metadata", "properties");
    EXPECT_TRUE(metadata->Find("whatIf") && metadata->Find("_restartRequired"));
}

}  // namespace
}  // namespace korvane::test
