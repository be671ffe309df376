#include "win/start_mode.h"

#include "win/win_system.h"

namespace korvane::win {

Start DecideStart() {
    Start start{ParseCommandLine(SplitArguments(GetCommandLineW(), WinSystem().ProgramPath())), StartMode::Window};
    switch (start.command.mode) {
        case CommandLine::Mode::Window: start.mode = StartMode::Window; break;
        case CommandLine::Mode::Usage: start.mode = StartMode::Usage; break;
        case CommandLine::Mode::Invalid:
            start.mode = start.command.dsc ? StartMode::InvalidDsc : StartMode::Invalid;
            break;
        case CommandLine::Mode::Save:
        case CommandLine::Mode::Apply:
        case CommandLine::Mode::Verify:
        case CommandLine::Mode::Restore:
        case CommandLine::Mode::Report: start.mode = StartMode::WithoutWindow; break;
        case CommandLine::Mode::Dsc: start.mode = StartMode::Dsc; break;
    }
    return start;
}

}  // namespace korvane::win
