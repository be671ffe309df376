// The step log of a silent run: UTF-8 lines appended to the /log file, failures also to the
// Windows Application event log under the source "Korvane".
#pragma once
#include "win/win.h"

#include <functional>
#include <vector>

#include "cli/step_log.h"

namespace korvane::win {

class SilentLog : public StepLog {
public:
    // path: FILE of /log as given; empty when there is none (failures still reach the event log).
    explicit SilentLog(Str path);
    ~SilentLog() override;
    SilentLog(const SilentLog&) = delete;
    SilentLog& operator=(const SilentLog&) = delete;

    // Creates missing folders and opens the file for appending, each folder opened in the one
    // before (file_walk.h). Refuses a symbolic link or junction under the name or on the way, a
    // file with more than one hard link, a folder and anything not on a disk; then false with the
    // reason in Russian (nothing is reported: pass it to Failure, which then reaches the event log
    // only). True without a path.
    bool Open(Str* reason);

    void Step(const Str& text) override;
    void Failure(const Str& text) override;

    // Each step also goes there as it happens, with or without a file: its text and its line as
    // the file has it (standard error, when the entry asks for it).
    using Echo = std::function<void(bool failure, const Str& text, const Str& line)>;
    void EchoTo(Echo echo) { echo_ = std::move(echo); }

    // A line could not be appended after Open succeeded (reported once to the event log).
    bool WriteFailed() const { return writeFailed_; }

private:
    void Append(bool failure, const Str& text);
    void ReportToEventLog(const Str& text);
    bool Refuse(Str* reason, const Str& why);

    Str path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    // Held without delete sharing while the log is open: no folder on the way can be renamed or removed.
    std::vector<HANDLE> folders_;
    HANDLE eventSource_ = nullptr;
    bool writeFailed_ = false;
    Echo echo_;
};

}  // namespace korvane::win
