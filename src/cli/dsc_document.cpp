#include "cli/dsc_document.h"

#include "cli/json_input.h"
#include "cli/json_line.h"

namespace korvane {

const char* PropertyName(Option option) { return Info(option).property; }

const char* SourceWord(ValueSource source) {
    switch (source) {
        case ValueSource::Windows: return "windows";
        case ValueSource::Korvane: return "korvane";
        default: return "changed";
    }
}

namespace {

// The properties Korvane writes itself and the engine's own: accepted with their type, never used.
struct Ignored {
    const char* name;
    JsonValue::Kind kind;
};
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

bool Blank(const std::string& bytes) {
    for (char c : bytes)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

// A what-if run the engine states in the metadata it passes is honoured as the switch is.
bool MetadataSaysWhatIf(const JsonValue& metadata) {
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
    if (bytes.size() <= kJsonInputMaxBytes && Blank(bytes)) {
        if (allowEmpty) return input;
        return fail("no input: a JSON object is expected on standard input");
    }
    std::string reason;
    const std::optional<JsonValue> doc = ParseJson(bytes, &reason);
    if (!doc) return fail("invalid JSON input: " + reason);
    if (doc->kind != JsonValue::Kind::Object) return fail("the input must be one JSON object");
    for (const auto& [name, value] : doc->members) {
        bool known = false;
        for (const OptionInfo& p : kCatalogue) {
            if (name != p.property) continue;
            if (value.kind != JsonValue::Kind::Boolean)
                return fail("property '" + name + "' must be a boolean (true or false)");
            input.present.Add(p.option);
            input.on.Set(p.option, value.boolean);
            known = true;
        }
        if (name == "allowAnyDrive") {
            if (value.kind != JsonValue::Kind::Boolean)
                return fail("property 'allowAnyDrive' must be a boolean (true or false)");
            input.allowAnyDrive = value.boolean;
            known = true;
        }
        for (const Ignored& i : kIgnored) {
            if (name != i.name) continue;
            if (value.kind != i.kind) return fail("property '" + name + "' has the wrong type");
            if (name == "_metadata" && MetadataSaysWhatIf(value)) input.whatIf = true;
            known = true;
        }
        if (!known) return fail("unknown property '" + Shown(name) + "'");
    }
    return input;
}

std::string StateLine(const DscState& state) {
    JsonLine j;
    j.BeginObject();
    for (const OptionInfo& p : kCatalogue) j.Key(p.property).Bool(state.on.Has(p.option));
    j.Key("computer").String(state.computer);
    if (state.systemDrive) j.Key("systemDrive").Value(*state.systemDrive);
    if (!state.sources.empty()) {
        j.Key("sources").BeginObject();
        for (const auto& [option, source] : state.sources) j.Key(PropertyName(option)).String(SourceWord(source));
        j.EndObject();
    }
    if (!state.sources.empty() || !state.appliedAt.empty()) {
        j.Key("appliedAt").BeginObject();
        for (const auto& [option, at] : state.appliedAt) j.Key(PropertyName(option)).String(at);
        j.EndObject();
    }
    if (state.inDesiredState) j.Key("_inDesiredState").Bool(*state.inDesiredState);
    if (state.restartRequired) {
        j.Key("_restartRequired").BeginArray();
        j.BeginObject().Key("system").String(state.computer).EndObject();
        j.EndArray();
    }
    if (state.whatIf) {
        j.Key("_metadata").BeginObject().Key("whatIf").BeginArray();
        for (const Str& step : *state.whatIf) j.String(step);
        j.EndArray().EndObject();
    }
    j.EndObject();
    return j.Text();
}

std::string NamesLine(const std::vector<Option>& options) {
    JsonLine j;
    j.BeginArray();
    for (Option o : options) j.String(PropertyName(o));
    j.EndArray();
    return j.Text();
}

std::string ErrorLine(const std::string& message) {
    JsonLine j;
    j.BeginObject().Key("error").String(message).EndObject();
    return j.Text();
}

}  // namespace korvane
