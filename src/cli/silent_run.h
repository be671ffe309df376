// /save, /apply, /verify and /restore: the engine's start-up, save, load, apply, check and way back
// without any window, for deployment tools that act on the exit code.
#pragma once
#include "cli/command_line.h"
#include "cli/step_log.h"
#include "engine/build.h"
#include "engine/platform.h"

namespace korvane {
class Tuner;
class LoggingProcesses;
}  // namespace korvane

namespace korvane {

// How long the commands the run started may take before it reports a failure.
constexpr unsigned kSilentCommandsWaitMs = 120000;

// The same gates and state reading as a start with the window; then, for /save, the state in the
// format of the "Save" file; for /apply, FILE loaded, applied and the exit steps run, as the window
// does it. /verify passes the gates writing nothing and compares with FILE; /restore puts the
// record back. Nothing is shown and nothing is waited for but the started commands. Every registry
// write and started command is a step in the log.
// Every command the run started waited for, within the budget, and its exit code judged as the
// tool means it, each logged; false when one could not start, did not end, ended with an error,
// or its end is unknown.
bool CommandsSucceeded(Tuner& tuner, const LoggingProcesses& processes, StepLog& log);

ExitCode RunSilent(Platform& platform, const CommandLine& command, StepLog& log,
                   BuildInfo build = BuildInfo::ThisBuild());

}  // namespace korvane
