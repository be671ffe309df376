// The engine's platform on the real Win32 API: every face, each in a file of its own, and the
// engine's Platform over them.
#pragma once
#include "win/win.h"

#include "engine/platform.h"
#include "win/win_drives.h"
#include "win/win_files.h"
#include "win/win_processes.h"
#include "win/win_registry.h"
#include "win/win_shell.h"
#include "win/win_system.h"

namespace korvane::win {

struct WinPlatform {
    WinRegistry registry;
    WinSystem system;
    WinFiles files;
    WinProcesses processes;
    WinShell shell;
    WinDrives drives;
    Platform platform{registry, system, files, processes, shell, drives};
};

}  // namespace korvane::win
