#include "win/win_processes.h"

#include <tlhelp32.h>

#include "safety/process_tree.h"
#include "win/process_start.h"
#include "win/stop_request.h"
#include "win/win_system.h"

namespace korvane::win {

WinProcesses::~WinProcesses() {
    for (const Running& r : started_) CloseHandle(r.process);
}

namespace {

// After the console has exited, how long an empty pipe is waited on before giving up on a
// process it started that still holds the pipe open.
constexpr ULONGLONG kExitedGraceMs = 500;

ULONGLONG CreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

class WinProcessTree : public ProcessTreeSteps {
public:
    bool Open(std::uint32_t pid, Handle* process, std::uint64_t* created) override {
        HANDLE h = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!h) return false;
        *process = reinterpret_cast<Handle>(h);
        *created = CreationTime(h);
        return true;
    }
    void Terminate(Handle process) override { TerminateProcess(reinterpret_cast<HANDLE>(process), 1); }
    void Close(Handle process) override { CloseHandle(reinterpret_cast<HANDLE>(process)); }
};

// Without a job: ends the processes descended from root by their parents' ids (process_tree.h).
void EndDescendants(DWORD root, ULONGLONG rootCreated) {
    // Read before the snapshot: whatever is created later is not in it, whatever id it holds.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG snapshotTaken = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return;
    std::vector<ProcessRecord> all;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof(pe);
    for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe))
        all.push_back({pe.th32ProcessID, pe.th32ParentProcessID});
    CloseHandle(snap);
    WinProcessTree steps;
    korvane::EndDescendants(steps, root, rootCreated, snapshotTaken, all);
}

// A capture in two halves: the program starts at once, its output is read when collected (until
// then the pipe holds it, and a program that fills the pipe waits). The deadline runs from the start.
class PipeCapture : public ProcessApi::Capture {
public:
    PipeCapture(const Str& application, const Str& commandLine, const Str& directory, unsigned timeoutMs,
                size_t maxBytes)
        : maxBytes(maxBytes) {
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return;
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

        // The child inherits the pipe's write end and nothing else of ours.
        SIZE_T listSize = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
        std::vector<std::uint8_t> listBuf(listSize);
        auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuf.data());
        bool haveList = listSize && InitializeProcThreadAttributeList(list, 1, 0, &listSize);
        if (haveList && !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &writeEnd,
                                                   sizeof(writeEnd), nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list);
            haveList = false;
        }

        STARTUPINFOEXW si{};
        si.StartupInfo.cb = haveList ? sizeof(si) : sizeof(si.StartupInfo);
        si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
        si.StartupInfo.wShowWindow = SW_HIDE;
        si.StartupInfo.hStdOutput = writeEnd;
        si.StartupInfo.hStdError = writeEnd;
        si.lpAttributeList = haveList ? list : nullptr;
        std::vector<wchar_t> cmd = Writable(commandLine);
        // No console for the query: its output goes to the pipe, and a console host costs a start of
        // its own before the answer comes.
        DWORD flags = CREATE_DEFAULT_ERROR_MODE | CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                      (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0);
        BOOL started = CreateProcessW(OrNull(application), cmd.data(), nullptr, nullptr, TRUE, flags,
                                      StartedEnvironment(), OrNull(directory), &si.StartupInfo, &pi);
        if (haveList) DeleteProcThreadAttributeList(list);
        CloseHandle(writeEnd);  // our copy: the pipe breaks when the child's copies close
        if (!started) {
            CloseHandle(readEnd);
            return;
        }
        // In a job, so that stopping ends the console and whatever it started.
        // Assignment fails where our own job forbids nesting (Windows 7): then the tree is ended by hand.
        job = CreateJobObjectW(nullptr, nullptr);
        if (job) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            inJob = SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits)) &&
                    AssignProcessToJobObject(job, pi.hProcess);
        }
        created = CreationTime(pi.hProcess);
        ResumeThread(pi.hThread);
        CloseHandle(pi.hThread);
        deadline = GetTickCount64() + timeoutMs;
    }
    ~PipeCapture() override { End(false); }
    std::optional<Bytes> Collect() override {
        if (!pi.hProcess) return std::nullopt;
        Bytes out;
        bool exited = false, broken = false;
        ULONGLONG quietUntil = 0;  // after the exit: when an empty pipe stops the read
        // The deadline is tested on every pass, also while data keeps arriving.
        for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
            DWORD avail = 0;
            if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &avail, nullptr)) {
                broken = true;  // every writer has closed its end
                break;
            }
            if (avail) {
                std::uint8_t buf[4096];
                DWORD got = 0;
                if (!ReadFile(readEnd, buf, std::min<DWORD>(avail, sizeof buf), &got, nullptr) || got == 0) {
                    broken = true;
                    break;
                }
                size_t keep = std::min<size_t>(got, maxBytes - std::min(maxBytes, out.size()));
                out.insert(out.end(), buf, buf + keep);
                if (exited) quietUntil = GetTickCount64() + kExitedGraceMs;
                continue;
            }
            if (exited) {
                // The console is gone; what still holds the pipe is a process it started.
                if (now >= quietUntil) break;
                Sleep(10);
                continue;
            }
            if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) {
                exited = true;
                quietUntil = GetTickCount64() + kExitedGraceMs;
            }
        }
        End(broken);
        return out;
    }

private:
    // Ends what still runs (uncollected: everything the program started) and closes the handles.
    void End(bool broken) {
        if (!pi.hProcess) return;
        if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
        if (!inJob && !broken) EndDescendants(pi.dwProcessId, created);
        if (job) CloseHandle(job);  // ends what is still running in it
        CloseHandle(pi.hProcess);
        CloseHandle(readEnd);
        pi.hProcess = nullptr;
    }
    const size_t maxBytes;
    HANDLE readEnd = nullptr, job = nullptr;
    PROCESS_INFORMATION pi{};
    bool inJob = false;
    ULONGLONG created = 0, deadline = 0;
};

}  // namespace

std::unique_ptr<ProcessApi::Capture> WinProcesses::StartCaptured(const Str& application, const Str& commandLine,
                                                                 const Str& directory, unsigned timeoutMs,
                                                                 size_t maxBytes) {
    return std::make_unique<PipeCapture>(application, commandLine, directory, timeoutMs, maxBytes);
}

void WinProcesses::CloseEnded() {
    std::vector<Running> running;
    for (const Running& r : started_) {
        if (WaitForSingleObject(r.process, 0) == WAIT_TIMEOUT) {
            running.push_back(r);
            continue;
        }
        DWORD code = 0;
        if (GetExitCodeProcess(r.process, &code)) exitCodes_[r.token] = code;
        CloseHandle(r.process);
    }
    started_.swap(running);
}

std::optional<std::uint32_t> WinProcesses::ExitCode(Started program) {
    CloseEnded();
    auto it = exitCodes_.find(program);
    if (it == exitCodes_.end()) return std::nullopt;
    return it->second;
}

namespace {
// Waits for a process until the deadline while dispatching the thread's messages, so that the
// windows stay responsive. A quit request met on the way is posted again for the message loop.
// A stop requested (stop_request.h: Ctrl+C) ends the wait at once, the process not ended.
bool WaitServingMessages(HANDLE process, ULONGLONG deadline) {
    bool quit = false;
    WPARAM quitCode = 0;
    bool ended = false;
    HANDLE handles[2] = {process, StopEvent()};
    const DWORD count = handles[1] ? 2 : 1;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        const DWORD r = quit ? WaitForMultipleObjects(count, handles, FALSE, left)
                             : MsgWaitForMultipleObjects(count, handles, FALSE, left, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
        if (r != WAIT_OBJECT_0 + count) break;  // time-out, a stop or a failure
        MSG msg;
        while (!quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    return ended;
}
}  // namespace

ProcessApi::Started WinProcesses::StartHidden(const Str& application, const Str& commandLine, const Str& directory) {
    CloseEnded();
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> cmd = Writable(commandLine);
    // A console of its own, never shown: never this program's console, whose output would carry
    // the command's and whose Ctrl+C would end it halfway.
    if (!CreateProcessW(OrNull(application), cmd.data(), nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, StartedEnvironment(),
                        OrNull(directory), &si, &pi)) {
        startError_ = GetLastError();
        return 0;
    }
    CloseHandle(pi.hThread);
    started_.push_back({++lastToken_, pi.hProcess});
    return lastToken_;
}

// The waits serve the windows' messages, whose handlers may start more programs and so rebuild the
// list: each wait holds its own handles, never a place in that list.
std::vector<HANDLE> WinProcesses::HeldHandles(bool all, Started program) {
    std::vector<HANDLE> held;
    for (const Running& r : started_) {
        if (!all && r.token != program) continue;
        HANDLE copy = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), r.process, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
            held.push_back(copy);
    }
    return held;
}

namespace {
bool WaitForHeld(std::vector<HANDLE>& held, unsigned timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool all = true;
    for (HANDLE h : held) all = !StopRequestedNow() && WaitServingMessages(h, deadline) && all;
    for (HANDLE h : held) CloseHandle(h);
    return all;
}
}  // namespace

bool WinProcesses::WaitFor(Started program, unsigned timeoutMs) {
    // A program no longer in the list has ended and its handle is closed.
    std::vector<HANDLE> held = HeldHandles(false, program);
    const bool ended = WaitForHeld(held, timeoutMs);
    CloseEnded();
    return ended;
}

bool WinProcesses::WaitForStarted(unsigned timeoutMs) {
    std::vector<HANDLE> held = HeldHandles(true, 0);
    const bool all = WaitForHeld(held, timeoutMs);
    CloseEnded();
    return all;
}

void WinProcesses::StartShown(const Str& application, const Str& commandLine) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> cmd = Writable(commandLine);
    // Never the user's folder as the started program's working directory.
    const Str directory = SystemDirectoryPath();
    if (!CreateProcessW(OrNull(application), cmd.data(), nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE | CREATE_UNICODE_ENVIRONMENT, StartedEnvironment(), OrNull(directory),
                        &si, &pi))
        return;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

std::vector<ProcessEntry> WinProcesses::Snapshot() {
    std::vector<ProcessEntry> list;
    // Read before the snapshot: a process created later is not the one listed, whatever id it holds.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    snapshotTaken_ = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return list;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof(pe);
    for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe))
        list.push_back(ProcessEntry{pe.th32ProcessID, Str(pe.szExeFile)});
    CloseHandle(snap);
    return list;
}

void WinProcesses::Terminate(std::uint32_t pid) {
    WinProcessTree steps;
    EndListed(steps, pid, snapshotTaken_);
}

}  // namespace korvane::win
