// The program entry: the windows from the model, the start-up sequence, the message loop.
#include "win/win.h"

#include <commctrl.h>

#include <memory>

#include "core/program.h"
#include "win/system_library.h"
#include "win/win_platform.h"
#include "win/window_layer.h"

using namespace korvane;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Before anything that could load a DLL: this elevated program often starts from a
    // download folder, where anyone may have left a DLL under a system DLL's name.
    win::RestrictDllSearch();
    // COM, the shell and the colour dialog are loaded when first used (system_library.h):
    // start-up does not pay for them.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    auto platform = std::make_unique<win::WinPlatform>();
    std::unique_ptr<Program> program;
    win::WindowLayer layer(instance, [&program](const Exception& e) { program->mainWindow.ReportError(e); });
    program = std::make_unique<Program>(platform->platform, layer);

    // The gates first: a start they refuse builds no window and runs no command. The TRIM query
    // they start then runs while the windows are built; the state reading waits for its answer.
    bool running = false;
    layer.Guard([&] { running = program->PassGates(); });
    if (!running || program->mainWindow.Terminated()) return 0;

    win::FormWindow& main = layer.Create({&program->mainWindow, nullptr});
    win::g_mainWindow = main.hwnd;
    for (Form* dialog : {static_cast<Form*>(&program->restartPrompt), static_cast<Form*>(&program->appliedNotice),
                         static_cast<Form*>(&program->saveLoadNotice), static_cast<Form*>(&program->damagedSaveNotice)})
        layer.Create({dialog, main.hwnd});

    running = false;
    layer.Guard([&] { running = program->Finish(); });
    if (!running || program->mainWindow.Terminated()) return 0;

    layer.ShowMain(program->mainWindow);
    return layer.Run();
}
