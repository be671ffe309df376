// The work without a window, the same in both programs: the silent mode's switches and /dsc on the
// Win32 platform, for a start that asks for them (start_mode.h).
#pragma once
#include "win/win.h"

#include <string>

#include "cli/command_line.h"

namespace korvane::win {

// Where a run's steps go besides the log and the event log, as they happen (the entry says).
enum class Echo {
    None,           // nowhere
    StandardError,  // each log line on standard error; under /dsc as the configuration engine's trace lines
};

// /save, /apply, /verify, /restore, /report: the exit code. A stop requested ends the run at the
// next point between two changes, with 1603.
int RunWithoutWindow(const CommandLine& command, Echo echo);
// /dsc: JSON in on standard input (within its deadline), JSON lines out; the exit code.
int RunDscOperation(const CommandLine& command, Echo echo);
// A bad command line with /dsc: the configuration engine reads standard error, nobody would answer
// a box. 1639.
int RefuseDscCommandLine(const CommandLine& command);

// The text (UTF-8) on standard output or standard error: as UTF-16 to a console, byte for byte to
// a pipe or a file. Nothing without a handle.
void WriteStandard(DWORD which, const std::string& text);

}  // namespace korvane::win
