// The engine's shell (ShellApi) on Win32: what is opened for the desktop's user, never elevated,
// and the drive's Properties sheet.
#pragma once
#include "win/win.h"

#include "engine/platform.h"

namespace korvane::win {

// Set once a main window exists; shell calls and message boxes are owned by it.
extern HWND g_mainWindow;

class WinShell : public ShellApi {
public:
    // IShellDispatch2::ShellExecute of the desktop's shell window (found through
    // IShellWindows::FindWindowSW(SWC_DESKTOP) and its shell view's dispatch, and only when it
    // belongs to the process of the shell window, GetShellWindow).
    bool ExecuteUnelevated(const Str& verb, const Str& file, const Str& parameters, const Str& directory,
                           int show) override;
    // CreateProcessWithTokenW with a primary duplicate of the token of the shell window's process
    // (GetShellWindow), in that user's environment block.
    bool StartAsShellUser(const Str& application, const Str& commandLine, const Str& directory) override;
    void ShowProperties(const Str& path) override;  // ShellExecuteExW with the "Properties" verb
};

}  // namespace korvane::win
