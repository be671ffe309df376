// How the program starts the system programs it runs hidden: each by its full path in the system
// directory, with the environment of program_environment.h.
#pragma once
#include <cstdint>
#include "engine/text.h"

namespace korvane {

struct HiddenCommand {
    Str application;  // full path in the system directory
    Str commandLine;
    Str directory;  // the system directory
};

// The catalogue's commands: cmd.exe by full path with AutoRun off (/d), so that nothing beside
// the program is picked up.
HiddenCommand InterpreterCommand(const Str& systemDirectory, const Str& parameters);

// Whether a hidden command's exit code says it did what was asked. Besides 0, only the service
// control tool's two "already" answers count: 1062 to a stop of a service that is not running,
// 1056 to a start of one that runs. Every other code is a failure.
bool CommandSucceeded(const Str& commandLine, std::uint32_t exitCode);
}  // namespace korvane
