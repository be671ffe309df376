// What a start asks for, decided once from this process's command line before any window exists:
// the same decision for both programs, which each answer it in their own way (window_main.cpp,
// console_main.cpp).
#pragma once
#include "win/win.h"

#include "cli/command_line.h"

namespace korvane::win {

enum class StartMode {
    Window,         // no switch
    Usage,          // /?
    Invalid,        // a command line that cannot be run
    InvalidDsc,     // one with /dsc: refused on standard error, where the configuration engine reads
    WithoutWindow,  // /save, /apply, /verify, /restore, /report
    Dsc,            // /dsc get|test|set|export
};

struct Start {
    CommandLine command;
    StartMode mode;
};

// This process's command line, parsed, and what it asks for.
Start DecideStart();

}  // namespace korvane::win
