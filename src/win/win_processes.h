// The engine's processes (ProcessApi) on Win32: hidden starts and the waits for them, captured
// output through a pipe, shown starts, and the process tree ended without a reused id's process.
#pragma once
#include "win/win.h"

#include <map>
#include <vector>

#include "engine/platform.h"

namespace korvane::win {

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

}  // namespace korvane::win
