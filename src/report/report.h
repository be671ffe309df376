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
    Str program;      // "Korvane x64 2.10"
    Str generatedAt;  // ISO 8601 with the computer's offset, or UTC with "Z"
    std::optional<Str> computer;
    // As the registry has them: CurrentVersion, CurrentBuildNumber, ProductName, DisplayVersion,
    // InstallationType.
    std::optional<Str> windowsVersion, windowsBuild, productName, displayVersion, installationType;
    DriveFacts drive;
    std::optional<bool> trimInWindows;
    ScheduledOptimisation schedule;
    Str options;  // fourteen "0"/"1", the boxes as they would be ticked
    KeptRecord record;
    std::vector<OptionSource> sources;  // who set each option's value in force
};

class JsonWriter;

// The drive holding Windows as an object: the facts, and each fact not known as null with its
// reason under "unknown". /report and the configuration engine's state both carry it.
void WriteSystemDrive(JsonWriter& j, const DriveFacts& facts, std::optional<bool> trimInWindows,
                      const ScheduledOptimisation& schedule);

// Windows as Windows names itself: ProductName still says "Windows 10" on Windows 11 (build 22000
// and later), which is put right; nullopt without a ProductName.
std::optional<Str> WindowsName(const std::optional<Str>& productName, const std::optional<Str>& build);

// UTF-8 without a byte-order mark; see README for the fields.
std::string ReportDocument(const ReportData& data);

}  // namespace korvane
