/*
 * Builds the manifest as one JSON document: DscManifest writes the head, the operations and the
 * exit codes, and Schema adds the description of the instance. All helpers write into the same
 * JsonWriter, so the order of calls is the order in the file, and every object opened has to be
 * closed by the helper or its caller. The schema's option properties come from kCatalogue, as do
 * those ReadDscInput accepts and StateLine writes.
 */
#include "dsc/dsc_manifest.h"

#include <initializer_list>

#include "engine/catalogue.h"
#include "json/json_writer.h"

namespace korvane {

namespace {

// DSC's canonical property, as its manifest schema wants it referred to and as it publishes it.
// The engine compiles the schema without fetching anything: the schema carries it under $defs.
const char* const kInDesiredState =
    "https://raw.githubusercontent.com/PowerShell/DSC/main/schemas/v3/resource/properties/inDesiredState.json";

// Adds one member to the $defs object the caller has open. The member's $id has to equal the $ref
// that Schema writes for _inDesiredState, as the reference is resolved by that identifier; both
// use the same constant for this.
void InDesiredStateSchema(JsonWriter& j) {
    j.Key(kInDesiredState).BeginObject();
    j.Key("$schema").String("https://json-schema.org/draft/2020-12/schema");
    j.Key("$id").String(kInDesiredState);
    j.Key("title").String("Instance is in the Desired State");
    j.Key("description")
        .String(
            "Indicates whether the instance is in the desired state. This property is only returned by the "
            "`test` method.");
    j.Key("type").BeginArray().String("boolean").String("null").EndArray();
    j.Key("readOnly").Bool(true);
    j.EndObject();
}

// How the engine calls one operation: the program with /dsc and its words, the instance on
// standard input. Every operation's pretest is Korvane's own: set changes only what differs.
// Each needs an elevated context: the program asks for administrator rights, and engines that know
// the member refuse to start it without them (older ones ignore it).
void Operation(JsonWriter& j, const char* name, const std::string& executable, std::initializer_list<const char*> words,
               const char* returns, bool pretest) {
    j.Key(name).BeginObject();
    j.Key("executable").String(executable);
    // The program's own switch comes first, then the words: the what-if operation gets /dsc, set,
    // /whatif.
    j.Key("args").BeginArray().String("/dsc");
    for (const char* w : words) j.String(w);
    j.EndArray();
    j.Key("input").String("stdin");
    // Left out when false, as return is when null, so get and export carry neither member.
    if (pretest) j.Key("implementsPretest").Bool(true);
    if (returns) j.Key("return").String(returns);
    j.Key("requireSecurityContext").String("elevated");
    j.EndObject();
}

// Leaves the object open so that the caller can add members such as properties; each call needs an
// EndObject after it, or everything that follows lands inside this property.
void ReadOnly(JsonWriter& j, const char* name, const char* type, const char* description) {
    j.Key(name).BeginObject().Key("type").String(type).Key("readOnly").Bool(true);
    j.Key("description").String(description);
}

// DSC's list of what must restart, each entry one of system, service or process: here only ever
// the system, by its name.
void RestartList(JsonWriter& j) {
    // Writes into the object the caller has open and leaves it open; the last EndObject here
    // closes items. The shape is that of the list in a state line, an array holding one object
    // with the computer's name under system.
    j.Key("type").String("array");
    j.Key("items").BeginObject().Key("type").String("object");
    j.Key("required").BeginArray().String("system").EndArray();
    j.Key("properties").BeginObject().Key("system").BeginObject().Key("type").String("string").EndObject().EndObject();
    j.Key("additionalProperties").Bool(false).EndObject();
}

void Schema(JsonWriter& j) {
    // Opens two objects, schema and embedded, which the last line of this function closes
    // together.
    j.Key("schema").BeginObject().Key("embedded").BeginObject();
    j.Key("$schema").String("https://json-schema.org/draft/2020-12/schema");
    j.Key("title").String("Korvane SSD tuning");
    j.Key("description")
        .String(
            "The fourteen settings Korvane tunes for a solid-state system drive, each true when it is in force. "
            "Set changes only the properties given. Every operation needs an elevated context (an "
            "administrator or SYSTEM).");
    j.Key("type").String("object");
    // Matches ReadDscInput, which refuses unknown names. A property the program reads or writes
    // has to be listed below as well, or a validating engine rejects the instance.
    j.Key("additionalProperties").Bool(false);
    j.Key("properties").BeginObject();
    for (const OptionInfo& p : kCatalogue)
        j.Key(p.property).BeginObject().Key("type").String("boolean").Key("description").String(p.summary).EndObject();
    // Write-only because it is a permission for one run: ReadDscInput takes it, but StateLine
    // never gives it back.
    j.Key("allowAnyDrive").BeginObject().Key("type").String("boolean").Key("writeOnly").Bool(true);
    j.Key("description")
        .String("Set also when the system drive is known to be a rotating disk. Without it set refuses there.");
    j.EndObject();
    ReadOnly(j, "computer", "string", "The computer's name.");
    j.EndObject();
    // The members of the drive are described in words only, without properties or a ban on others,
    // so a fact added to the report needs no change to this schema.
    ReadOnly(j, "systemDrive", "object",
             "What Korvane reads of the drive holding Windows (as the inventory report has it): kind (ssd, hdd or "
             "unknown), bus, TRIM support, alignment, wear; a fact not known is null with the reason.");
    j.EndObject();
    ReadOnly(j, "sources", "object",
             "Where each setting's value in force comes from: windows (as before Korvane), korvane (as Korvane "
             "last wrote it), changed (something else changed it since) or unknown (the record of the original "
             "values is damaged and Korvane never wrote it).");
    // Only option names are allowed as members, and none is required, since StateLine lists just
    // the sources it was given.
    j.Key("additionalProperties").Bool(false).Key("properties").BeginObject();
    for (const OptionInfo& p : kCatalogue) {
        j.Key(p.property).BeginObject().Key("enum").BeginArray();
        // StateLine fills these members from SourceWord, so a new word there has to be added to
        // this list.
        j.String("windows").String("korvane").String("changed").String("unknown").EndArray().EndObject();
    }
    // Closes properties, then sources itself, which ReadOnly left open.
    j.EndObject().EndObject();
    ReadOnly(j, "appliedAt", "object", "When Korvane last wrote each setting it wrote, in UTC (ISO 8601).");
    j.Key("additionalProperties").Bool(false).Key("properties").BeginObject();
    // The text is passed through from the state as it is; the format holds as long as the times
    // there are ISO 8601 with their zone.
    for (const OptionInfo& p : kCatalogue)
        j.Key(p.property).BeginObject().Key("type").String("string").Key("format").String("date-time").EndObject();
    j.EndObject().EndObject();
    // Exactly the reference, as DSC's manifest schema wants a canonical property.
    j.Key("_inDesiredState").BeginObject().Key("$ref").String(kInDesiredState).EndObject();
    // Opened by hand, since RestartList writes the type itself and ReadOnly would write it a
    // second time.
    j.Key("_restartRequired").BeginObject();
    RestartList(j);
    j.Key("readOnly").Bool(true);
    j.Key("description")
        .String(
            "Set and test: Windows must be restarted for a change Korvane wrote since it last started to take "
            "full effect, also one of a set that failed afterwards.");
    j.EndObject();
    // Other members are not forbidden here, unlike in sources and appliedAt, because the engine
    // puts its own metadata, such as Microsoft.DSC, into the same object.
    ReadOnly(j, "_metadata", "object",
             "In what-if mode each registry write and command the change would make, and the restart it would "
             "need. The engine's own metadata in the input is accepted and ignored.");
    j.Key("properties").BeginObject();
    j.Key("whatIf").BeginObject().Key("type").String("array");
    j.Key("items").BeginObject().Key("type").String("string").EndObject().EndObject();
    j.EndObject().EndObject();
    // Ends the instance's properties, so that $defs becomes their neighbour in the schema and not
    // one more property of the instance.
    j.EndObject();
    j.Key("$defs").BeginObject();
    InDesiredStateSchema(j);
    j.EndObject();
    j.EndObject().EndObject();
}

}  // namespace

// Counts the dots and fills up to three parts: "3" gives "3.0.0" and "2.10" gives "2.10.0". With
// two dots or more the text is returned unchanged, and nothing checks that the parts are numbers.
std::string SemanticVersion(const std::string& version) {
    int dots = 0;
    for (char c : version) dots += c == '.';
    return dots >= 2 ? version : version + (dots == 1 ? ".0" : ".0.0");
}

std::string DscManifest(const std::string& version, const std::string& executable) {
    // The default layout, not the compact one the state lines use: this is a file, not a line of
    // output.
    JsonWriter j;
    j.BeginObject();
    j.Key("$schema").String(
        "https://raw.githubusercontent.com/PowerShell/DSC/main/schemas/v3/bundled/resource/manifest.json");
    j.Key("type").String(kDscResourceType);
    j.Key("version").String(SemanticVersion(version));
    j.Key("description")
        .String("Tunes Windows 7 or later for a solid-state system drive (Korvane's fourteen settings).");
    j.Key("tags").BeginArray().String("Windows").String("SSD").EndArray();
    // Without a return kind, as the program answers get with the state line alone.
    Operation(j, "get", executable, {"get"}, nullptr, false);
    // The return kind has to fit what the run prints: the state on one line, then the array of
    // differing names on the next. Pretest is stated only for the operations that set.
    Operation(j, "test", executable, {"test"}, "stateAndDiff", false);
    Operation(j, "set", executable, {"set"}, "stateAndDiff", true);
    // What-if as its own operation: DSC 3.1 knows only this form, newer versions still accept it.
    Operation(j, "whatIf", executable, {"set", "/whatif"}, "stateAndDiff", true);
    Operation(j, "export", executable, {"export"}, nullptr, false);
    // The silent mode's codes, which deployment tools know.
    j.Key("exitCodes").BeginObject();
    // The codes are written out as texts and not taken from ExitCode, so a code changed or added
    // there has to be changed here by hand.
    j.Key("0").String("Success");
    j.Key("1603").String(
        "Failure: a registry error, a command that failed, a setting not in force after set, no "
        "record of the original values, or a setting this system cannot change");
    j.Key("1618").String("Another copy of Korvane is running");
    j.Key("1620").String(
        "The JSON input is invalid: not one object, larger than 64 KiB, not UTF-8, an unknown "
        "property or a wrong type");
    j.Key("1632").String("The program's working folder is not writable");
    j.Key("1633").String("Unsupported platform: Windows older than 7");
    j.Key("1639").String("Invalid command line");
    j.EndObject();
    Schema(j);
    j.EndObject();
    return j.Text();
}

}  // namespace korvane
