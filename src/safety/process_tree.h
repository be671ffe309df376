// Ending what a started program started, where no job holds it: found through the parent ids of a
// process snapshot. Ids are reused: a process listed may have ended and its id gone to another,
// unrelated one, which this elevated program must never end.
#pragma once
#include <cstdint>
#include <vector>

namespace korvane {

struct ProcessRecord {
    std::uint32_t pid = 0;
    std::uint32_t parentPid = 0;
};

// The Win32 calls of the walk.
class ProcessTreeSteps {
public:
    using Handle = std::uintptr_t;
    virtual ~ProcessTreeSteps() = default;
    // OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION) and the creation time of what
    // was opened (GetProcessTimes); false when nothing could be opened. The handle keeps the id from
    // being reused until it is closed.
    virtual bool Open(std::uint32_t pid, Handle* process, std::uint64_t* created) = 0;
    virtual void Terminate(Handle process) = 0;
    virtual void Close(Handle process) = 0;
};

// Ends the processes descended from root (created at rootCreated), as snapshot lists them;
// snapshotTaken is the time read just before the snapshot was taken (all times FILETIME). A process
// opened under a listed id is ended only when it is no older than its parent and was created no
// later than snapshotTaken: anything else holds an id reused after the listed process ended.
// Returns the ids ended, in order.
std::vector<std::uint32_t> EndDescendants(ProcessTreeSteps& steps, std::uint32_t root, std::uint64_t rootCreated,
                                          std::uint64_t snapshotTaken, const std::vector<ProcessRecord>& snapshot);

// Ends the process a snapshot listed under pid, when what holds that id now was created no later than
// snapshotTaken (the time read just before the snapshot): a younger one took the id after the listed
// process ended. True when it ended one.
bool EndListed(ProcessTreeSteps& steps, std::uint32_t pid, std::uint64_t snapshotTaken);

}  // namespace korvane
