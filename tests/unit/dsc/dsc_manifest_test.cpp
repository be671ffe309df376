// The configuration engine's manifest: valid JSON that calls the program as /dsc expects, and a
// schema made from the same property table the program reads and writes.
#include <gtest/gtest.h>

#include <set>

#include "cli/command_line.h"
#include "dsc/dsc_document.h"
#include "dsc/dsc_manifest.h"
#include "json/json_input.h"
#include "json_lookup.h"

namespace korvane::test {
namespace {

JsonValue Manifest() {
    std::string error;
    std::optional<JsonValue> m = ParseJson(DscManifest("2.10", "Korvane x64.com"), &error);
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
    const std::set<std::string> fields = {"executable",        "args",   "input",
                                          "implementsPretest", "return", "requireSecurityContext"};
    for (const Case& c : cases) {
        const JsonValue* o = m.Find(c.operation);
        ASSERT_TRUE(o) << c.operation;
        for (const auto& [name, value] : o->members) EXPECT_TRUE(fields.count(name)) << c.operation << " " << name;
        EXPECT_EQ(At(*o, "executable").text, "Korvane x64.com");
        EXPECT_EQ(At(*o, "requireSecurityContext").text, "elevated") << c.operation;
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

// Every $ref of a schema, wherever it stands.
void References(const JsonValue& v, std::vector<std::string>& out) {
    if (const JsonValue* r = v.Find("$ref"); r && r->kind == JsonValue::Kind::String) out.push_back(r->text);
    for (const auto& [name, member] : v.members) References(member, out);
    for (const JsonValue& item : v.items) References(item, out);
}

TEST(DscManifest, SchemaTypesAndDescribesEveryPropertyAndAllowsNoOther) {
    const JsonValue m = Manifest();
    const JsonValue* schema = &At(m, "schema", "embedded");
    EXPECT_EQ(At(*schema, "type").text, "object");
    EXPECT_FALSE(At(*schema, "additionalProperties").boolean);
    const JsonValue* props = &At(*schema, "properties");
    std::set<std::string> readOnly;
    for (const auto& [name, p] : props->members) {
        if (name == "_inDesiredState") continue;  // DSC's own, below
        EXPECT_TRUE(p.Find("type")) << name;
        EXPECT_FALSE(At(p, "description").text.empty()) << name;
        if (p.Find("readOnly") && At(p, "readOnly").boolean) readOnly.insert(name);
    }
    for (const OptionInfo& p : kCatalogue) {
        ASSERT_TRUE(props->Find(p.property)) << p.property;
        EXPECT_EQ(At(*props, p.property, "type").text, "boolean");
        EXPECT_EQ(At(*props, p.property, "description").text, p.summary);
        const JsonValue* source = At(*props, "sources", "properties").Find(p.property);
        ASSERT_TRUE(source) << p.property;
        std::vector<std::string> words;
        for (const JsonValue& w : At(*source, "enum").items) words.push_back(w.text);
        EXPECT_EQ(words, (std::vector<std::string>{"windows", "korvane", "changed", "unknown"}));
        EXPECT_TRUE(At(*props, "appliedAt", "properties").Find(p.property)) << p.property;
    }
    EXPECT_EQ(props->members.size(), kCatalogue.size() + 8);
    EXPECT_EQ(readOnly, (std::set<std::string>{"computer", "systemDrive", "sources", "appliedAt", "_restartRequired",
                                               "_metadata"}));
    EXPECT_TRUE(At(*props, "allowAnyDrive", "writeOnly").boolean);
    // DSC's restart list, each entry the system by its name; only at the top level.
    const JsonValue* entry = &At(*props, "_restartRequired", "items");
    EXPECT_EQ(At(*entry, "properties", "system", "type").text, "string");
    EXPECT_EQ(At(*entry, "required").items.size(), 1u);
    EXPECT_FALSE(At(*entry, "additionalProperties").boolean);
    EXPECT_EQ(At(*props, "_metadata", "properties").Find("_restartRequired"), nullptr);
    EXPECT_TRUE(At(*props, "_metadata", "properties").Find("whatIf"));
}

// The engine compiles the schema without fetching anything, and DSC's manifest schema wants a
// canonical property as exactly its reference: each reference names a schema held under $defs.
TEST(DscManifest, SchemaHoldsEverySchemaItRefersTo) {
    const JsonValue m = Manifest();
    const JsonValue* schema = &At(m, "schema", "embedded");
    const JsonValue* inDesiredState = &At(*schema, "properties", "_inDesiredState");
    ASSERT_EQ(inDesiredState->members.size(), 1u);
    EXPECT_EQ(
        At(*inDesiredState, "$ref").text,
        "https://raw.githubusercontent.com/PowerShell/DSC/main/schemas/v3/resource/properties/inDesiredState.json");
    std::vector<std::string> refs;
    References(*schema, refs);
    EXPECT_EQ(refs.size(), 1u);
    for (const std::string& ref : refs) {
        const JsonValue* held = At(*schema, "$defs").Find(ref);
        ASSERT_TRUE(held) << ref;
        EXPECT_EQ(At(*held, "$id").text, ref);
        EXPECT_EQ(At(*held, "type").items.size(), 2u);  // boolean or null, as DSC's copy has it
        EXPECT_TRUE(At(*held, "readOnly").boolean);
    }
}

}  // namespace
}  // namespace korvane::test
