// A reading of the drive facts on the platform's worker thread, with one deadline for all its
// queries: the answers as they come, and the facts from whatever answered in time.
#pragma once
#include "engine/drive_facts.h"

namespace korvane {

// Which query an answer is for.
struct DriveQueryId {
    enum class Target { VolumeExtents, VolumePartition, Disk, Schedule };
    Target target = Target::VolumeExtents;
    std::uint32_t disk = 0;                           // Disk only
    DriveApi::Query query = DriveApi::Query::Device;  // Disk only
    bool operator==(const DriveQueryId& o) const {
        return target == o.target && (target != Target::Disk || (disk == o.disk && query == o.query));
    }
};

// A reading's answers so far, in the order asked. The schedule's answer holds its error, and one
// byte, 1 or 0, when it answered.
struct DriveAnswers {
    std::vector<std::pair<DriveQueryId, DeviceAnswer>> answers;
    bool ended = false;  // every query answered, or the deadline passed
};

// One reading on the platform's worker: see DriveApi::StartReading.
class DriveReading {
public:
    // Dropped before it has ended, the reading is given up as at its deadline, without running
    // ended; never waits for the worker.
    virtual ~DriveReading() = default;
    // Waits until the reading has ended, at most timeoutMs; true once it has.
    virtual bool Wait(unsigned timeoutMs) = 0;
    // A copy of what has answered so far.
    virtual DriveAnswers Answers() = 0;
};

// What a reading's worker runs: every query of the volume in turn, each answer handed to answered
// as it comes; it stops when answered returns false (the reading was given up).
using DriveAnswered = std::function<bool(const DriveQueryId&, const DeviceAnswer&)>;
void AskDriveQueries(DriveApi& api, wchar_t driveLetter, const DriveAnswered& answered);

// The facts from a reading's answers: a fact whose query has not answered (the reading ended at
// its deadline) is unknown, "нет ответа за 10 с".
DriveFacts DriveFactsFrom(wchar_t driveLetter, const DriveAnswers& answers);

// A reading of the volume of the Windows directory on the platform's worker (nothing is asked
// when it has no drive letter: that reading has ended at once, without running ended).
class SystemDriveReading {
public:
    SystemDriveReading(DriveApi& api, const Str& windowsDirectory, std::function<void()> ended = {});
    // Waits until the reading has ended, at most timeoutMs; true once it has.
    bool Wait(unsigned timeoutMs);
    // The facts as they stand: once it has ended, or past the deadline, every one that has not
    // answered is unknown for that reason.
    DriveFacts Facts();

private:
    wchar_t letter_ = 0;
    std::unique_ptr<DriveReading> reading_;
};

}  // namespace korvane
