// The configuration engine's view of Korvane: one instance whose properties are the fourteen
// options as booleans, read from the JSON it sends and written as the JSON it reads.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/drive_facts.h"
#include "engine/value_sources.h"

namespace korvane {

// An option's name in the JSON: its catalogue row's property.
const char* PropertyName(Option option);

// What a document on standard input asks for.
struct DscInput {
    OptionSet present;  // the options it names
    OptionSet on;       // among them, those it wants true
    bool allowAnyDrive = false;
    bool whatIf = false;  // the engine's metadata asks for a what-if run
};

// The document: one JSON object (ParseJson's rules) whose members are the options as booleans,
// allowAnyDrive, and the read-only and engine properties the state carries, which are ignored.
// Empty input (white space only) is an empty object where allowEmpty, refused otherwise. On
// refusal nullopt and the reason in English; nothing of the document is used then.
std::optional<DscInput> ReadDscInput(const std::string& bytes, bool allowEmpty, std::string* error);

// The instance as the state lines show it.
struct DscState {
    OptionSet on;
    Str computer;
    std::optional<DriveFacts> drive;    // the drive holding Windows, as /report has it
    std::optional<bool> trimInWindows;  // unknown when fsutil did not answer
    ScheduledOptimisation schedule;     // with the drive
    std::vector<std::pair<Option, ValueSource>> sources;
    std::vector<std::pair<Option, Str>> appliedAt;  // ISO 8601, UTC
    std::optional<bool> inDesiredState;             // test
    bool restartRequired = false;                   // set and test: then _restartRequired names the computer
    std::optional<std::vector<Str>> whatIf;         // set in what-if mode: each write and command
};

// One JSON line each, "\n" at the end.
std::string StateLine(const DscState& state);
std::string NamesLine(const std::vector<Option>& options);
std::string ErrorLine(const std::string& message);

}  // namespace korvane
