// How the program starts the system programs it runs hidden: each by its full path in the system
// directory, with the environment of program_environment.h.
#pragma once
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

}  // namespace korvane
