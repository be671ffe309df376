// The engine's platform interfaces on the real Win32 API, and how each reaches Windows.
#pragma once
#include "win/win.h"

#include <map>
#include <vector>

#include "engine/platform.h"
#include "win/win_drives.h"

namespace korvane::win {

// Set once the main window exists; shell calls and message boxes are owned by it.
extern HWND g_mainWindow;

// The system's text for an error code, without the trailing line break.
Str SystemErrorText(DWORD code);

// The console program's stop request (Ctrl+C, Ctrl+Break, its console closed), asked by its
// control handler on a thread of its own: every wait of WinProcesses and of the standard input
// ends at once then. The window program never asks.
void RequestStop();
bool StopRequestedNow();
// Signalled once a stop is requested; null until the console program has made it.
HANDLE StopEvent();
void MakeStopEvent();

class WinRegistry : public RegistryApi {
public:
    long OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) override;
    void CloseKey(Key key) override;
    // RegQueryValueExW.
    long QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override;
    long SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size) override;
    long DeleteValue(Key key, const Str& name) override;
    long EnumSubKeys(Key key, std::vector<Str>* names) override;
    long CreateKeyNotLink(RootKey root, const Str& path, std::uint32_t access, Key* out) override;
};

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

class WinFiles : public FileApi {
public:
    bool FileExists(const Str& path) override;
    bool PathExists(const Str& path) override;
    bool CreateNewEmptyFile(const Str& path) override;
    bool DeleteFile(const Str& path) override;
    std::optional<Str> FindFirstName(const Str& path) override;
    bool ReadAll(const Str& path, std::size_t maxBytes, Bytes* out, Str* reason) override;
    bool WriteAll(const Str& path, const Bytes& data, Str* reason) override;
    bool WriteProtected(const Str& path, const Bytes& data, Str* reason) override;
    bool ProtectedAsWritten(const Str& path) override;
    unsigned AnsiCodePage() override;
    Str FromCodePage(unsigned codePage, const Bytes& bytes) override;
    Bytes ToCodePage(unsigned codePage, const Str& text) override;
};

class WinProcesses : public ProcessApi {
public:
    ~WinProcesses() override;
    // The program starts now; its output is read when collected.
    std::unique_ptr<Capture> StartCaptured(const Str& application, const Str& commandLine, const Str& directory,
                                           unsigned timeoutMs, size_t maxBytes) override;
    Started StartHidden(const Str& application, const Str& commandLine, const Str& directory) override;
    std::uint32_t StartError() override { return startError_; }
    bool WaitFor(Started program, unsigned timeoutMs) override;
    bool WaitForStarted(unsigned timeoutMs) override;
    std::optional<std::uint32_t> ExitCode(Started program) override;
    void StartShown(const Str& application, const Str& commandLine) override;
    std::vector<ProcessEntry> Snapshot() override;  // szExeFile of the tool-help snapshot
    // OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION), its creation time against
    // the snapshot's (EndListed), then TerminateProcess.
    void Terminate(std::uint32_t pid) override;

private:
    void CloseEnded();  // closes the handles of started programs that have ended
    // Duplicates of the handles of the started programs (all, or the one of that token).
    std::vector<HANDLE> HeldHandles(bool all, Started program);
    struct Running {
        Started token;
        HANDLE process;
    };
    std::vector<Running> started_;
    std::uint64_t snapshotTaken_ = 0;             // FILETIME read just before the last Snapshot
    std::map<Started, std::uint32_t> exitCodes_;  // of the started programs that have ended
    Started lastToken_ = 0;
    std::uint32_t startError_ = 0;
};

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
