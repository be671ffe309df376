/*
 * Turns the JSON on standard input into the options a run should change, and a run's result back
 * into JSON lines. Both directions take the option names from kCatalogue, so a row added there is
 * read and written without a change here. ReadDscInput stops at the first member it cannot accept
 * and gives back nothing of the document. The writers build one compact line each, which the
 * caller may put one after another.
 */
#include "dsc/dsc_document.h"

#include "cli/log_texts.h"
#include "json/json_input.h"
#include "json/json_writer.h"
#include "report/report.h"

namespace korvane {

const char* PropertyName(Option option) { return Info(option).property; }

namespace {

// The properties Korvane writes itself and the engine's own: accepted with their type, never used.
struct Ignored {
    const char* name;
    JsonValue::Kind kind;
};
// Compared by name and outer kind only. These are the members StateLine writes besides the
// options, so a state line can be passed back as input; a member added there needs a row here, or
// ReadDscInput refuses it as unknown.
const Ignored kIgnored[] = {
    {"computer", JsonValue::Kind::String},         {"systemDrive", JsonValue::Kind::Object},
    {"sources", JsonValue::Kind::Object},          {"appliedAt", JsonValue::Kind::Object},
    {"_inDesiredState", JsonValue::Kind::Boolean}, {"_restartRequired", JsonValue::Kind::Array},
    {"_metadata", JsonValue::Kind::Object},
};

// A name from the document, short enough for a message; cut on a character boundary.
std::string Shown(const std::string& name) {
    if (name.size() <= 64) return name;
    size_t cut = 64;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut) + "...";
}

// A message in UTF-8, "%s" filled with a name from the document.
std::string Text(const wchar_t* pattern, const std::string& utf8 = {}) {
    return StrToUtf8(Fill(pattern, {Utf8ToStr(utf8)}));
}

bool Blank(const std::string& bytes) {
    for (char c : bytes)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

// A what-if run the engine states in the metadata it passes is honoured as the switch is.
bool MetadataSaysWhatIf(const JsonValue& metadata) {
    // A missing member, or one of another kind, counts as no what-if run and is not an error.
    const JsonValue* dsc = metadata.Find("Microsoft.DSC");
    const JsonValue* type = dsc && dsc->kind == JsonValue::Kind::Object ? dsc->Find("executionType") : nullptr;
    return type && type->kind == JsonValue::Kind::String && type->text == "WhatIf";
}

}  // namespace

std::optional<DscInput> ReadDscInput(const std::string& bytes, bool allowEmpty, std::string* error) {
    auto fail = [error](const std::string& text) -> std::optional<DscInput> {
        if (error) *error = text;
        return std::nullopt;
    };
    DscInput input;
    // The size is checked first, so blank input over the limit is not scanned here but goes on to
    // ParseJson.
    if (bytes.size() <= kJsonInputMaxBytes && Blank(bytes)) {
        if (allowEmpty) return input;
        return fail(Text(logtext::kDscNoInput));
    }
    std::string reason;
    const std::optional<JsonValue> doc = ParseJson(bytes, &reason);
    if (!doc) return fail(Text(logtext::kDscInvalidJson, reason));
    if (doc->kind != JsonValue::Kind::Object) return fail(Text(logtext::kDscNotOneObject));
    for (const auto& [name, value] : doc->members) {
        bool known = false;
        for (const OptionInfo& p : kCatalogue) {
            if (name != p.property) continue;
            if (value.kind != JsonValue::Kind::Boolean) return fail(Text(logtext::kDscNotBoolean, name));
            // Two sets keep false apart from absent: an option given as false is in present but
            // not in on, and one not named is in neither and stays as it is.
            input.present.Add(p.option);
            input.on.Set(p.option, value.boolean);
            known = true;
        }
        if (name == "allowAnyDrive") {
            if (value.kind != JsonValue::Kind::Boolean) return fail(Text(logtext::kDscNotBoolean, name));
            input.allowAnyDrive = value.boolean;
            known = true;
        }
        for (const Ignored& i : kIgnored) {
            if (name != i.name) continue;
            if (value.kind != i.kind) return fail(Text(logtext::kDscWrongType, name));
            // The one ignored member that is looked into. It can only turn a what-if run on; the
            // command line's switch is combined with it by the caller.
            if (name == "_metadata" && MetadataSaysWhatIf(value)) input.whatIf = true;
            known = true;
        }
        // An unknown name can have any length, hence Shown; the names in the messages above equal
        // a known one and need no cutting.
        if (!known) return fail(Text(logtext::kDscUnknownProperty, Shown(name)));
    }
    return input;
}

namespace {

JsonWriter Line() { return JsonWriter(JsonWriter::Layout::Compact); }

void RestartList(JsonWriter& j, const Str& computer) {
    j.BeginArray().BeginObject().Key("system").String(computer).EndObject().EndArray();
}

}  // namespace

std::string StateLine(const DscState& state) {
    JsonWriter j = Line();
    j.BeginObject();
    // Every option is written, false ones too, in the catalogue's order.
    for (const OptionInfo& p : kCatalogue) j.Key(p.property).Bool(state.on.Has(p.option));
    j.Key("computer").String(state.computer);
    if (state.drive) WriteSystemDrive(j.Key("systemDrive"), *state.drive, state.trimInWindows, state.schedule);
    if (!state.sources.empty()) {
        j.Key("sources").BeginObject();
        for (const auto& [option, source] : state.sources) j.Key(PropertyName(option)).String(SourceWord(source));
        j.EndObject();
    }
    // Written as an empty object when the sources are known but no option has a time.
    if (!state.sources.empty() || !state.appliedAt.empty()) {
        j.Key("appliedAt").BeginObject();
        for (const auto& [option, at] : state.appliedAt) j.Key(PropertyName(option)).String(at);
        j.EndObject();
    }
    // The test is whether a value is set, not what it is: a false result is written too, and only
    // an unset one is left out.
    if (state.inDesiredState) j.Key("_inDesiredState").Bool(*state.inDesiredState);
    if (state.restartRequired) RestartList(j.Key("_restartRequired"), state.computer);
    // A what-if run without steps still writes an empty array, which tells it from a real run.
    if (state.whatIf) {
        j.Key("_metadata").BeginObject().Key("whatIf").BeginArray();
        for (const Str& step : *state.whatIf) j.String(step);
        j.EndArray().EndObject();
    }
    j.EndObject();
    return j.Text();
}

// No options give an empty array, so the second line after a state is there even when nothing
// differs.
std::string NamesLine(const std::vector<Option>& options) {
    JsonWriter j = Line();
    j.BeginArray();
    for (Option o : options) j.String(PropertyName(o));
    j.EndArray();
    return j.Text();
}

std::string ErrorLine(const std::string& message) {
    JsonWriter j = Line();
    j.BeginObject().Key("error").String(message).EndObject();
    return j.Text();
}

}  // namespace korvane
