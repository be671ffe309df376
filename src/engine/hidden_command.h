// How the program starts the system programs it runs hidden: the catalogue's commands through
// the command interpreter, and the page file's two steps by the route this system offers. Each is
// started by its full path in the system directory, with the environment of program_environment.h.
#pragma once
#include <cstdint>
#include <optional>
#include "engine/platform.h"

namespace korvane {

struct HiddenCommand {
    Str application;  // full path in the system directory
    Str commandLine;
    Str directory;  // the system directory
};

// cmd.exe by full path with AutoRun off (/d): nothing beside the program is picked up.
HiddenCommand InterpreterCommand(const Str& systemDirectory, const Str& parameters);

// Whether a hidden command's exit code says it did what was asked. Besides 0, only the service
// control tool's two "already" answers count: 1062 to a stop of a service that is not running,
// 1056 to a start of one that runs. Every other code is a failure.
bool CommandSucceeded(const Str& commandLine, std::uint32_t exitCode);

// WMIC where it is installed (newer systems may lack it), else PowerShell with the same WMI
// classes; with neither the page file cannot be removed. Both are started directly, by full path.
enum class PageFileRoute { None, Wmic, PowerShell };
enum class PageFileStep { AutomaticManagementOff, DeleteSettings };

PageFileRoute ChoosePageFileRoute(FileApi& files, const Str& systemDirectory);
// nullopt for the route None.
std::optional<HiddenCommand> PageFileCommand(PageFileRoute route, PageFileStep step, const Str& systemDirectory);

}  // namespace korvane
