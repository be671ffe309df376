// The program entry: the windows from the model, the start-up sequence, the message loop.
#include "win/win.h"

#include <commctrl.h>

#include <memory>

#include "cli/command_line.h"
#include "cli/dsc_document.h"
#include "cli/dsc_run.h"
#include "cli/json_input.h"
#include "cli/event_source.h"
#include "cli/silent_run.h"
#include "engine/tuner.h"
#include "ui/window_set.h"
#include "win/silent_log.h"
#include "win/system_library.h"
#include "win/win_platform.h"
#include "win/window_layer.h"

using namespace korvane;

namespace {

// /save, /apply, /verify and /restore: no window, no question; the outcome is the exit code and the log.
int RunWithoutWindow(const CommandLine& command) {
    // A failing drive or a crash must not show a box that nobody will answer.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Before anything can fail: the Application log then shows a failure's text. A check writes
    // nothing at all.
    bool registered = false;
    if (command.mode != CommandLine::Mode::Verify && command.mode != CommandLine::Mode::Report) {
        win::WinRegistry registry;
        registered = RegisterEventLogSource(registry);
    }
    win::SilentLog log(command.log);
    Str reason;
    if (!log.Open(&reason)) {
        log.Failure(reason);
        return static_cast<int>(ExitCode::Failed);
    }
    log.Step(BuildInfo::ThisBuild().Name() + L" " + kVersion + L", командная строка: " + GetCommandLineW());
    if (registered) log.Step(L"Источник событий Korvane зарегистрирован в журнале Windows \"Приложение\".");
    ExitCode code = ExitCode::Failed;
    try {
        auto platform = std::make_unique<win::WinPlatform>();
        log.Step(L"Рабочая папка: " + platform->platform.system.CurrentDirectory());
        code = RunSilent(platform->platform, command, log);
    } catch (const std::exception&) {
        log.Failure(L"Внутренняя ошибка программы.");
        code = ExitCode::Failed;
    }
    log.Step(L"Код завершения " + std::to_wstring(static_cast<int>(code)));
    // A line lost on the way (a full disk, a file made read-only meanwhile): the event log has it.
    if (log.WriteFailed()) code = WithLogLost(code);
    return static_cast<int>(code);
}

// Standard input as the configuration engine passes it: a pipe or a file, read to its end, at most
// one byte more than the largest input accepted. A console or no handle at all is no input.
std::string ReadStandardInput() {
    std::string data;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (!in || in == INVALID_HANDLE_VALUE || GetFileType(in) == FILE_TYPE_CHAR) return data;
    char buffer[4096];
    DWORD got = 0;
    while (data.size() <= kJsonInputMaxBytes && ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got)
        data.append(buffer, got);
    return data;
}

void WriteStandard(DWORD which, const std::string& text) {
    HANDLE h = GetStdHandle(which);
    if (!h || h == INVALID_HANDLE_VALUE) return;
    for (size_t done = 0; done < text.size();) {
        DWORD wrote = 0;
        if (!WriteFile(h, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote, nullptr) || !wrote)
            return;
        done += wrote;
    }
}

// /dsc: JSON in on standard input, JSON lines out on the inherited standard handles.
int RunDscOperation(const CommandLine& command) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    if (command.operation == CommandLine::DscOperation::Set && !command.whatIf) {
        win::WinRegistry registry;
        RegisterEventLogSource(registry);
    }
    const std::string input = ReadStandardInput();
    win::SilentLog log(command.log);
    Str reason;
    if (!log.Open(&reason)) {
        log.Failure(reason);
        WriteStandard(STD_ERROR_HANDLE, ErrorLine("the log file cannot be opened: " + StrToUtf8(command.log)));
        return static_cast<int>(ExitCode::Failed);
    }
    log.Step(BuildInfo::ThisBuild().Name() + L" " + kVersion + L", командная строка: " + GetCommandLineW());
    std::string out, err;
    ExitCode code = ExitCode::Failed;
    try {
        auto platform = std::make_unique<win::WinPlatform>();
        code = RunDsc(platform->platform, command, input, &out, &err, log);
    } catch (const std::exception&) {
        out.clear();
        err = ErrorLine("internal error");
        code = ExitCode::Failed;
    }
    WriteStandard(STD_OUTPUT_HANDLE, out);
    WriteStandard(STD_ERROR_HANDLE, err);
    log.Step(L"Код завершения " + std::to_wstring(static_cast<int>(code)));
    return static_cast<int>(code);
}

// A deployment tool running as SYSTEM puts the program in a window station nobody sees, or in
// session 0, where no user's desktop is: a window or a box there would wait for ever for an answer.
bool SomeoneCanAnswer() {
    DWORD session = 0;
    if (ProcessIdToSessionId(GetCurrentProcessId(), &session) && session == 0) return false;
    USEROBJECTFLAGS flags{};
    return GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof(flags), nullptr) &&
           (flags.dwFlags & WSF_VISIBLE);
}

// Where nobody can answer, a start that would open the window or a box ends at once: the reason
// goes to the event log (and to the log of /log, when one was parsed).
int NobodyToAnswer(const CommandLine& command) {
    Str reason =
        L"Окно программы и окна сообщений здесь никто не увидит (служба или средство развёртывания "
        L"от имени SYSTEM): программа завершена с кодом 1639, ничего не сделано. ";
    switch (command.mode) {
        case CommandLine::Mode::Usage: reason += L"Ключ /? показывает справку только в окне."; break;
        case CommandLine::Mode::Invalid: reason += command.problem; break;
        default: reason += L"Не указан ключ /save, /apply, /verify или /restore."; break;
    }
    reason += Str(L" Командная строка: ") + GetCommandLineW();
    win::SilentLog log(command.log);
    Str refused;
    log.Failure(log.Open(&refused) ? reason : refused + L" " + reason);
    return static_cast<int>(ExitCode::Usage);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Before anything that could load a DLL: this elevated program often starts from a
    // download folder, where anyone may have left a DLL under a system DLL's name.
    win::RestrictDllSearch();

    const CommandLine command = ParseCommandLine(SplitArguments(GetCommandLineW(), win::WinSystem().ProgramPath()));
    switch (command.mode) {
        case CommandLine::Mode::Window:
        case CommandLine::Mode::Usage:
            // Decided before any window exists and before the single-instance lock is taken.
            if (!SomeoneCanAnswer()) return NobodyToAnswer(command);
            if (command.mode == CommandLine::Mode::Window) break;
            MessageBoxW(nullptr, UsageText().c_str(), L"Korvane", MB_OK | MB_ICONINFORMATION);
            return static_cast<int>(ExitCode::Usage);
        case CommandLine::Mode::Invalid:
            // The configuration engine reads standard error; nobody would answer a box.
            if (command.dsc) {
                WriteStandard(STD_ERROR_HANDLE, ErrorLine("invalid command line (expected /dsc get|test|set|export "
                                                          "[/whatif]): " +
                                                          StrToUtf8(command.problem)));
                return static_cast<int>(ExitCode::Usage);
            }
            if (!SomeoneCanAnswer()) return NobodyToAnswer(command);
            // With /log the deployment tool reads the log.
            if (command.log.empty()) {
                MessageBoxW(nullptr, (command.problem + L"\n\n" + UsageText()).c_str(), L"Korvane",
                            MB_OK | MB_ICONWARNING);
            } else {
                win::SilentLog log(command.log);
                Str reason;
                log.Failure(log.Open(&reason) ? command.problem : reason + L" " + command.problem);
            }
            return static_cast<int>(ExitCode::Usage);
        case CommandLine::Mode::Save:
        case CommandLine::Mode::Apply:
        case CommandLine::Mode::Verify:
        case CommandLine::Mode::Restore:
        case CommandLine::Mode::Report: return RunWithoutWindow(command);
        case CommandLine::Mode::Dsc: return RunDscOperation(command);
    }
    // COM, the shell and the colour dialog are loaded when first used (system_library.h):
    // start-up does not pay for them.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    auto platform = std::make_unique<win::WinPlatform>();
    Tuner tuner(platform->platform);
    std::unique_ptr<WindowSet> windows;
    win::WindowLayer layer(instance, [&windows](const Exception& e) { windows->mainWindow.ReportError(e); });
    windows = std::make_unique<WindowSet>(tuner, layer);

    // The gates first: a start they refuse builds no window and runs no command. The TRIM query
    // they start then runs while the windows are built; the state reading waits for its answer.
    bool running = false;
    layer.Guard([&] { running = windows->PassGates(); });
    if (!running || windows->mainWindow.Terminated()) return 0;

    win::FormWindow& main = layer.Create({&windows->mainWindow, nullptr});
    win::g_mainWindow = main.hwnd;
    for (Form* dialog : {static_cast<Form*>(&windows->restartPrompt), static_cast<Form*>(&windows->appliedNotice),
                         static_cast<Form*>(&windows->saveLoadNotice), static_cast<Form*>(&windows->damagedSaveNotice),
                         static_cast<Form*>(&windows->noWayBackNotice)})
        layer.Create({dialog, main.hwnd});
    // Rarely needed: a start without it builds no window for it.
    if (windows->restoreFileNotice.composed) layer.Create({&windows->restoreFileNotice, main.hwnd});

    running = false;
    layer.Guard([&] { running = windows->Finish(); });
    if (!running || windows->mainWindow.Terminated()) return 0;

    layer.ShowMain(windows->mainWindow);
    // Not needed to show the window: made once it shows.
    for (Form* dialog : {static_cast<Form*>(&windows->driveFacts), static_cast<Form*>(&windows->driveQuestion)})
        layer.Create({dialog, main.hwnd});
    windows->Shown();
    return layer.Run();
}
