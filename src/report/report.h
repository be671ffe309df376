// The inventory document of /report, and the parts of it the configuration engine's state carries
// too: the system drive and the words for who set a value.
#pragma once
#include <optional>
#include <string>

#include "engine/catalogue.h"
#include "engine/drive_facts.h"
#include "engine/original_values.h"
#include "engine/value_sources.h"

namespace korvane {

// The option's name as a property of the documents the command line writes (its catalogue row's).
Str OptionPropertyName(Option option);

// Who set a value, as the documents say it: "windows", "korvane", "changed" or "unknown".
const char* SourceWord(ValueSource source);

struct ReportData {
    Str program;  // "Korvane x64 2.10"
    Str generatedAt;
    std::optional<Str> computer;
    std::optional<Str> windowsVersion, windowsBuild, productName, installationType;
    DriveFacts drive;
    std::optional<bool> trimInWindows;
    Str options;  // fourteen "0"/"1", the boxes as they would be ticked
    KeptRecord record;
    std::vector<OptionSource> sources;  // who set each option's value in force
};

class JsonWriter;

// The drive holding Windows as an object: the facts, and each fact not known as null with its
// reason under "unknown". /report and the configuration engine's state both carry it.
void WriteSystemDrive(JsonWriter& j, const DriveFacts& facts, std::optional<bool> trimInWindows);

// UTF-8 without a byte-order mark; see README for the fields.
std::string ReportDocument(const ReportData& data);

}  // namespace korvane
