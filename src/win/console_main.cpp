// The console program's entry ("Korvane x64.com"): what the start asks for (start_mode.h) answered
// with no window and no box at all, for every switch of the window program and /dsc. It waits for
// its work and ends with the code, its steps on standard error as they happen, the result alone on
// standard output.
#include "win/win.h"

#include "cli/command_line.h"
#include "cli/log_texts.h"
#include "win/silent_entry.h"
#include "win/silent_log.h"
#include "win/start_mode.h"
#include "win/stop_request.h"
#include "win/system_library.h"

using namespace korvane;

namespace {

// Ctrl+C and Ctrl+Break ask the run to stop at its next point between two changes; a closed
// console too, and as Windows ends the process once this returns, it never returns then: the run
// ends the process itself.
BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: win::RequestStop(); return TRUE;
        case CTRL_CLOSE_EVENT:
            win::RequestStop();
            Sleep(INFINITE);
            return TRUE;
        default: return FALSE;
    }
}

// A run that changes something stops only between two changes; one that only reads ends at once,
// as any console program does.
bool Changes(const CommandLine& command) {
    switch (command.mode) {
        case CommandLine::Mode::Save:
        case CommandLine::Mode::Apply:
        case CommandLine::Mode::Restore: return true;
        case CommandLine::Mode::Dsc: return command.operation == CommandLine::DscOperation::Set && !command.whatIf;
        default: return false;
    }
}

// The text with CR LF line ends, as console programs write it.
std::string Lines(const Str& text) {
    Str out;
    for (wchar_t c : text) out += c == L'\n' ? Str(L"\r\n") : Str(1, c);
    return StrToUtf8(out + L"\r\n");
}

}  // namespace

int wmain(int, wchar_t**) {
    // Before anything that could load a DLL (system_library.h).
    win::RestrictDllSearch();

    const win::Start start = win::DecideStart();
    const CommandLine& command = start.command;
    if (Changes(command)) {
        win::MakeStopEvent();
        SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    }
    switch (start.mode) {
        case win::StartMode::Window:
            win::WriteStandard(STD_OUTPUT_HANDLE, Lines(ConsoleUsageText()));
            return static_cast<int>(ExitCode::Usage);
        case win::StartMode::Usage:
            win::WriteStandard(STD_OUTPUT_HANDLE, Lines(ConsoleUsageText()));
            return static_cast<int>(ExitCode::Success);
        case win::StartMode::InvalidDsc: return win::RefuseDscCommandLine(command);
        case win::StartMode::Invalid: {
            // The problem as a failure of the log (also /log's file and the event log), then the usage.
            win::SilentLog log(command.log);
            log.EchoTo(
                [](bool, const Str&, const Str& line) { win::WriteStandard(STD_ERROR_HANDLE, StrToUtf8(line)); });
            Str reason;
            log.Failure(log.Open(&reason) ? command.problem : reason + L" " + command.problem);
            win::WriteStandard(STD_ERROR_HANDLE, Lines(L"\n" + ConsoleUsageText()));
            return static_cast<int>(ExitCode::Usage);
        }
        case win::StartMode::Dsc: return win::RunDscOperation(command, win::Echo::StandardError);
        case win::StartMode::WithoutWindow: return win::RunWithoutWindow(command, win::Echo::StandardError);
    }
    return static_cast<int>(ExitCode::Usage);
}
