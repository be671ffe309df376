// The engine's system facts (SystemApi) on Win32: the program's and the system's folders, the
// single-instance lock, the computer's name, the times, the restart, and a stop asked from outside.
#pragma once
#include "win/win.h"

#include "engine/platform.h"
#include "win/stop_request.h"

namespace korvane::win {

class WinSystem : public SystemApi {
public:
    Str ProgramPath() override;
    Str WindowsDirectory() override;  // GetWindowsDirectoryW
    Str SystemDirectory() override;   // GetSystemDirectoryW
    Str CurrentDirectory() override;
    bool IsWow64() override;  // the 32-bit build asks the thread environment block
    // The mutex in the administrators' private namespace (instance_lock.h), then
    // WaitForSingleObject(mutex, 0); the handle is kept.
    MutexOutcome CreateInstanceMutex(const Str& name) override;
    std::optional<Str> ComputerName() override;
    Str LocalTimeText() override;
    Str UtcTimeText() override;
    std::optional<CivilTime> LocalTimeOf(const CivilTime& utc) override;
    std::optional<CivilTime> LastStartUtc() override;
    bool ExitWindowsPrivileged(unsigned flags) override;  // SE_SHUTDOWN_NAME enabled, then ExitWindowsEx(flags, 0)
    bool StopRequested() override { return StopRequestedNow(); }
};

// GetWindowsDirectoryW and GetSystemDirectoryW, whatever their length.
Str WindowsDirectoryPath();
Str SystemDirectoryPath();

}  // namespace korvane::win
