// The window program's entry ("Korvane x64.exe"): what the start asks for (start_mode.h) answered
// with the windows from the model, the start-up sequence and the message loop, or a box; its
// switches go to the work without a window (silent_entry.h).
#include "win/win.h"

#include <commctrl.h>

#include <memory>

#include "cli/command_line.h"
#include "engine/tuner.h"
#include "ui/window_set.h"
#include "win/silent_entry.h"
#include "win/silent_log.h"
#include "win/start_mode.h"
#include "win/system_library.h"
#include "win/win_platform.h"
#include "win/window_layer.h"

using namespace korvane;

namespace {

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

    const win::Start start = win::DecideStart();
    const CommandLine& command = start.command;
    switch (start.mode) {
        case win::StartMode::Window:
        case win::StartMode::Usage:
            // Decided before any window exists and before the single-instance lock is taken.
            if (!SomeoneCanAnswer()) return NobodyToAnswer(command);
            if (start.mode == win::StartMode::Window) break;
            MessageBoxW(nullptr, UsageText().c_str(), L"Korvane", MB_OK | MB_ICONINFORMATION);
            return static_cast<int>(ExitCode::Usage);
        case win::StartMode::InvalidDsc: return win::RefuseDscCommandLine(command);
        case win::StartMode::Invalid:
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
        case win::StartMode::WithoutWindow: return win::RunWithoutWindow(command, win::Echo::None);
        case win::StartMode::Dsc: return win::RunDscOperation(command, win::Echo::None);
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

    // The dialogs built when first opened get their windows as they are built.
    windows->mainWindow.makeWindow = [&layer, &main](Form& form) { layer.Create({&form, main.hwnd}); };
    layer.ShowMain(windows->mainWindow);
    // Not needed to show the window: made once it shows.
    for (Form* dialog : {static_cast<Form*>(&windows->driveFacts), static_cast<Form*>(&windows->driveQuestion)})
        layer.Create({dialog, main.hwnd});
    windows->Shown();
    return layer.Run();
}
