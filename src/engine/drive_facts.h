// What the drive holding the Windows volume is, read from the answers of the storage stack's own
// queries: each fact is known, or unknown with the reason, never guessed. The parsers read only
// the bytes the device returned, and only where the documented structure places a field.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "engine/catalogue.h"
#include "engine/text.h"

namespace korvane {

struct SystemState;

// One query's answer: the bytes the device returned, or the Win32 error that it gave instead.
struct DeviceAnswer {
    long error = 0;  // 0: answered
    Bytes bytes;     // exactly the size the device returned
};

class DriveReading;

// Reading only: every query opens its device read-only with the least access it needs, writes
// nothing and starts nothing. A reading asks the queries on a worker thread of the platform's
// (StartReading), one after another.
class DriveApi {
public:
    virtual ~DriveApi() = default;
    enum class Query {
        Device,           // StorageDeviceProperty: STORAGE_DEVICE_DESCRIPTOR
        SeekPenalty,      // StorageDeviceSeekPenaltyProperty: DEVICE_SEEK_PENALTY_DESCRIPTOR
        Trim,             // StorageDeviceTrimProperty: DEVICE_TRIM_DESCRIPTOR
        AccessAlignment,  // StorageAccessAlignmentProperty: STORAGE_ACCESS_ALIGNMENT_DESCRIPTOR
        NvmeHealth,       // StorageDeviceProtocolSpecificProperty, NVMe log page 02h (Windows 10+)
        PredictFailure,   // IOCTL_STORAGE_PREDICT_FAILURE: STORAGE_PREDICT_FAILURE (SMART's verdict)
    };
    // On the volume \\.\X:: IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS (VOLUME_DISK_EXTENTS) and
    // IOCTL_DISK_GET_PARTITION_INFO_EX (PARTITION_INFORMATION_EX).
    virtual DeviceAnswer VolumeDiskExtents(wchar_t driveLetter) = 0;
    virtual DeviceAnswer VolumePartition(wchar_t driveLetter) = 0;
    // On \\.\PhysicalDriveN.
    virtual DeviceAnswer DiskQuery(std::uint32_t disk, Query query) = 0;
    // Whether the task \Microsoft\Windows\Defrag\ScheduledDefrag is enabled; nullopt with the
    // error (a Win32 code or an HRESULT) when it cannot be told.
    virtual std::optional<bool> ScheduledOptimisation(long* error) = 0;

    // Starts a reading of the volume of that letter: AskDriveQueries on the queries above, on a
    // worker thread that writes nothing and hands each answer over under a lock. When every query
    // has answered, or at the deadline (one for all of them), the reading has ended: the query
    // still pending then is cancelled, and the worker, if it stays blocked, is left alone. ended
    // (may be empty) runs once, on a thread of the platform's, when the reading has ended: it may
    // only post a message or signal. The default asks every query here and now: it has ended, and
    // has run ended, on return.
    virtual std::unique_ptr<DriveReading> StartReading(wchar_t driveLetter, unsigned deadlineMs,
                                                       std::function<void()> ended);
};

// One deadline for all the queries of a reading.
constexpr unsigned kDriveReadingDeadlineMs = 10000;
// The error of a query that did not answer by the deadline (no Win32 code or HRESULT is -1).
constexpr long kErrNoAnswer = -1;

// A fact: its value, or why it is unknown (Russian, lower case, no full stop).
template <class T> struct Fact {
    std::optional<T> value;
    Str reason;
    bool Known() const { return value.has_value(); }
    static Fact Of(T v) { return Fact{std::move(v), Str()}; }
    static Fact Unknown(Str why) { return Fact{std::nullopt, std::move(why)}; }
};

// STORAGE_BUS_TYPE.
enum class BusType : std::uint32_t {
    Unknown = 0,
    Scsi = 1,
    Atapi = 2,
    Ata = 3,
    Ieee1394 = 4,
    Ssa = 5,
    Fibre = 6,
    Usb = 7,
    Raid = 8,
    IScsi = 9,
    Sas = 10,
    Sata = 11,
    Sd = 12,
    Mmc = 13,
    Virtual = 14,
    FileBackedVirtual = 15,
    Spaces = 16,
    Nvme = 17,
    Scm = 18,
    Ufs = 19,
};

struct DeviceIdentity {
    BusType bus = BusType::Unknown;
    std::uint32_t busCode = 0;  // as the device gave it, also beyond the names known here
    Str vendor, product, revision;
};

struct SectorSizes {
    std::uint32_t logical = 0, physical = 0;
};

// The NVMe SMART / health information log (log page 02h).
struct NvmeHealth {
    std::uint8_t criticalWarning = 0;  // a bit each (kCriticalWarningBits); 6 and 7 reserved
    std::uint8_t availableSpare = 0, availableSpareThreshold = 0;
    // The drive's estimate of its rated life used, in percent: may exceed 100 (it is no failure
    // there), 255 meaning 255 or more.
    std::uint8_t percentageUsed = 0;
    std::optional<int> temperatureCelsius;  // the composite temperature; 0 K means not reported
    // mediaErrors: unrecovered data integrity errors, each a time data was lost.
    std::optional<std::uint64_t> dataWrittenBytes, powerOnHours, mediaErrors;
};

// The bits of the health log's critical warning, each by its name: the report's property, what it
// means, and what to do.
struct CriticalWarningBit {
    std::uint8_t mask;
    const char* property;
    const wchar_t* meaning;
    const wchar_t* advice;
};
extern const CriticalWarningBit kCriticalWarningBits[6];

// Windows' "remaining life" of a drive: 100 less the percentage used, never below 0.
int RemainingLifePercent(const NvmeHealth& health);

// The task \Microsoft\Windows\Defrag\ScheduledDefrag.
enum class ScheduledTask { Enabled, Disabled, Missing };

// The parsers. Each takes an answer as returned and gives the fact or why not.
Fact<std::vector<std::uint32_t>> ParseDiskExtents(const DeviceAnswer& answer);  // disk numbers, in order, once each
Fact<std::uint64_t> ParsePartitionOffset(const DeviceAnswer& answer);
Fact<DeviceIdentity> ParseDeviceDescriptor(const DeviceAnswer& answer);
Fact<bool> ParseSeekPenalty(const DeviceAnswer& answer);  // true: the device incurs a seek penalty
Fact<bool> ParseTrimSupport(const DeviceAnswer& answer);
Fact<SectorSizes> ParseAccessAlignment(const DeviceAnswer& answer);
Fact<NvmeHealth> ParseNvmeHealth(const DeviceAnswer& answer);
Fact<bool> ParsePredictFailure(const DeviceAnswer& answer);  // true: the drive predicts its failure
Fact<ScheduledTask> ParseScheduledTask(std::optional<bool> enabled, long error);  // missing: known
// Why a query with that error tells nothing (Russian, lower case).
Str ErrorReason(long error);

struct DiskFacts {
    std::uint32_t number = 0;
    Fact<DeviceIdentity> identity;
    Fact<bool> rotating, trimSupported;
    Fact<SectorSizes> sectors;
    Fact<NvmeHealth> health;      // NVMe only
    Fact<bool> failurePredicted;  // the others: SMART's overall verdict
};

enum class DriveKind { SolidState, Rotating, Unknown };

struct DriveFacts {
    wchar_t driveLetter = L'C';
    Str disksReason;  // why no disk is known, when disks is empty
    std::vector<DiskFacts> disks;
    Fact<std::uint64_t> partitionOffset;
    Fact<ScheduledTask> scheduledTask;

    // Rotating when any disk of the volume is known to be, solid state when every one is known
    // not to be.
    DriveKind Kind() const;
    // Every disk known to be on the NVMe bus.
    bool AllNvme() const;
    // A multiple of 4096 and of every disk's physical sector.
    Fact<bool> Aligned() const;
};

// Every query for the disks holding the volume of that drive letter, here and now.
DriveFacts ReadDriveFacts(DriveApi& api, wchar_t driveLetter);
// The same read to its end, waiting at most the deadline: for the runs without a window.
DriveFacts ReadSystemDriveFacts(DriveApi& api, const Str& windowsDirectory);

// The options that keep a hard disk fast when they are off (the catalogue's rows say which).
bool SlowsAHardDisk(Option option);

// Windows' scheduled optimisation as it really stands. On Windows 8 and later it sends an SSD the
// TRIM of all free space (ReTrim), once a week, and needs both its task and the defragmentation
// service; Windows 7 has no retrim, its weekly task only defragments.
struct ScheduledOptimisation {
    enum class State { Runs, CannotRun, NotOnThisWindows, Unknown };
    State state = State::Unknown;
    // CannotRun: each reason that holds.
    bool taskDisabled = false, taskMissing = false, serviceDisabled = false, serviceMissing = false;
    Str reason;  // Unknown: why
};
ScheduledOptimisation ScheduledOptimisationOf(const DriveFacts& facts, const SystemState& state);
// The state in the words the window, the log and the report share ("выполняется: …").
Str ScheduledOptimisationText(const ScheduledOptimisation& schedule);

// The facts as the window and the log show them, one line each, with TRIM in Windows and the
// scheduled optimisation as the state reading found them.
std::vector<Str> DescribeDriveFacts(const DriveFacts& facts, const SystemState& state);
// "диске 0 (Samsung SSD 980, NVMe)": the disks of the volume, after "на".
Str DisksText(const DriveFacts& facts);
Str BusName(const DeviceIdentity& identity);
// "1 МБ", "31,5 КБ", "512 байт".
Str SizeText(std::uint64_t bytes);

}  // namespace korvane
