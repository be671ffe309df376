// /dsc get|test|set|export: the configuration engine's operations on the same engine calls as
// /verify, /apply and the window; one JSON object in, JSON lines out, nothing shown.
#pragma once
#include <string>

#include "cli/command_line.h"
#include "cli/step_log.h"
#include "engine/build.h"
#include "engine/platform.h"

namespace korvane {

// input: what came on standard input, at most InputMaxBytes() + 1 bytes. out receives the JSON
// lines of standard output, err the line {"error": "..."} of a failure (English), whose exit code
// then is not 0. get, test and export read as /verify does and change nothing; set changes only
// the options the input names and differ, never restarts, and with what-if writes and starts
// nothing (but the TRIM query every reading runs).
ExitCode RunDsc(Platform& platform, const CommandLine& command, const std::string& input, std::string* out,
                std::string* err, StepLog& log, BuildInfo build = BuildInfo::ThisBuild());

}  // namespace korvane
