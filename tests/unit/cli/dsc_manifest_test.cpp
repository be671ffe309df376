// The configuration engine's manifest: valid JSON that calls the program as /dsc expects, and a
// schema made from the same property table the program reads and writes.
#include <gtest/gtest.h>

#include <set>

#include "cli/command_line.h"
#include "cli/dsc_document.h"
#include "cli/dsc_manifest.h"
#include "cli/json_input.h"

namespace korvane::test {
namespace {

JsonValue Manifest() {
    std::string error;
    std::optional<JsonValue> m = ParseJson(DscManifest("2.10", "Korvane x64.exe"), &error);
    EXPECT_TRUE(m) << error;
    return m ? *m : JsonValue();
}

TEST(DscManifest, CallsEachOperationWithItsWordOnStandardInputElevated) {
    const JsonValue m = Manifest();
    EXPECT_EQ(m.Find("type")->text, "Korvane/SsdTuning");
    EXPECT_EQ(m.Find("version")->text, "2.10.0");
    for (const char* op : {"get", "test", "set", "export"}) {
        const JsonValue* o = m.Find(op);
        ASSERT_TRUE(o) << op;
        EXPECT_EQ(o->Find("executable")->text, "Korvane x64.exe");
        const std::vector<JsonValue>& args = o->Find("args")->items;
        ASSERT_GE(args.size(), 2u);
        EXPECT_EQ(args[0].text, "/dsc");
        EXPECT_EQ(args[1].text, op);
        EXPECT_EQ(o->Find("input")->text, "stdin");
        EXPECT_EQ(o->Find("requireSecurityContext")->text, "elevated");
    }
    EXPECT_EQ(m.Find("test")->Find("return")->text, "stateAndDiff");
    const JsonValue* set = m.Find("set");
    EXPECT_EQ(set->Find("args")->items[2].Find("whatIfArg")->text, "/whatif");
    EXPECT_EQ(set->Find("return")->text, "stateAndDiff");
    EXPECT_TRUE(set->Find("implementsPretest")->boolean);
    // Every code the operations end with is explained.
    for (ExitCode c : {ExitCode::Success, ExitCode::Failed, ExitCode::AnotherInstance, ExitCode::FileDamaged,
                       ExitCode::DirectoryNotWritable, ExitCode::UnsupportedPlatform, ExitCode::Usage})
        EXPECT_TRUE(m.Find("exitCodes")->Find(std::to_string(static_cast<int>(c)))) << static_cast<int>(c);
    EXPECT_EQ(SemanticVersion("3.1.4"), "3.1.4");
    EXPECT_EQ(SemanticVersion("3"), "3.0.0");
}

TEST(DscManifest, SchemaTypesAndDescribesEveryPropertyAndAllowsNoOther) {
    const JsonValue m = Manifest();
    const JsonValue* schema = m.Find("schema")->Find("embedded");
    ASSERT_TRUE(schema);
    EXPECT_EQ(schema->Find("type")->text, "object");
    EXPECT_FALSE(schema->Find("additionalProperties")->boolean);
    const JsonValue* props = schema->Find("properties");
    std::set<std::string> readOnly;
    for (const auto& [name, p] : props->members) {
        EXPECT_TRUE(p.Find("type") || p.Find("$ref")) << name;
        EXPECT_FALSE(p.Find("description")->text.empty()) << name;
        if (p.Find("readOnly") && p.Find("readOnly")->boolean) readOnly.insert(name);
    }
    for (const OptionInfo& p : kCatalogue) {
        ASSERT_TRUE(props->Find(p.property)) << p.property;
        EXPECT_EQ(props->Find(p.property)->Find("type")->text, "boolean");
        EXPECT_EQ(props->Find(p.property)->Find("description")->text, p.summary);
        EXPECT_TRUE(props->Find("sources")->Find("properties")->Find(p.property)) << p.property;
        EXPECT_TRUE(props->Find("appliedAt")->Find("properties")->Find(p.property)) << p.property;
    }
    EXPECT_EQ(props->members.size(), kCatalogue.size() + 8);
    EXPECT_EQ(readOnly, (std::set<std::string>{"computer", "systemDrive", "sources", "appliedAt", "_inDesiredState",
                                               "_restartRequired", "_metadata"}));
    EXPECT_TRUE(props->Find("allowAnyDrive")->Find("writeOnly")->boolean);
    EXPECT_NE(props->Find("_inDesiredState")->Find("$ref")->text.find("inDesiredState.json"), std::string::npos);
    EXPECT_NE(props->Find("_restartRequired")->Find("$ref")->text.find("restartRequired.json"), std::string::npos);
}

}  // namespace
}  // namespace korvane::test
