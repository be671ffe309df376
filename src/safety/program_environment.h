// The environment every program this one starts is given: the machine's own variables, never the
// user's, so that nothing a user may set (HKCU\Environment, a folder early in PATH) decides what an
// elevated program loads or runs.
#pragma once
#include <vector>
#include "engine/text.h"

namespace korvane {

// machineVariables: "NAME=value" entries of the machine's environment (the system's variables only,
// as CreateEnvironmentBlock gives them without a user's token); may be empty. The result, sorted by
// name as Windows sorts an environment block:
// - without COR_* and COMPlus_* (a .NET runtime loads the profiler or settings they name);
// - PATH: the system's own folders only, which only administrators can write;
// - PSModulePath: PowerShell's own modules folder ($PSHOME\Modules);
// - SystemRoot, windir and ComSpec from the Windows and system directories, and TEMP and TMP in the
//   Windows directory when the machine has none.
std::vector<Str> ProgramEnvironment(const std::vector<Str>& machineVariables, const Str& windowsDirectory,
                                    const Str& systemDirectory);

// The entries as CreateProcessW takes them (CREATE_UNICODE_ENVIRONMENT): each ends with a NUL, and
// a NUL ends the block.
std::vector<wchar_t> EnvironmentBlock(const std::vector<Str>& entries);

// The entries of such a block.
std::vector<Str> EnvironmentEntries(const wchar_t* block);

}  // namespace korvane
