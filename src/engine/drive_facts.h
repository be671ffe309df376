// What the drive holding the Windows volume is, read from the answers of the storage stack's own
// queries: each fact is known, or unknown with the reason, never guessed. The parsers read only
// the bytes the device returned, and only where the documented structure places a field.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>
#include "engine/catalogue.h"
#include "engine/text.h"

namespace korvane {

// One query's answer: the bytes the device returned, or the Win32 error that it gave instead.
struct DeviceAnswer {
    long error = 0;  // 0: answered
    Bytes bytes;     // exactly the size the device returned
};

// Reading only: every query opens its device read-only with the least access it needs, writes
// nothing and starts nothing.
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
};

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
    std::uint8_t criticalWarning = 0;  // bit 0 spare, 1 temperature, 2 reliability, 3 read-only, 4 backup
    std::uint8_t availableSpare = 0, availableSpareThreshold = 0, percentageUsed = 0;
    std::optional<int> temperatureCelsius;  // the composite temperature; 0 K means not reported
    std::optional<std::uint64_t> dataWrittenBytes, powerOnHours, mediaErrors;
};

// The parsers. Each takes an answer as returned and gives the fact or why not.
Fact<std::vector<std::uint32_t>> ParseDiskExtents(const DeviceAnswer& answer);  // disk numbers, in order, once each
Fact<std::uint64_t> ParsePartitionOffset(const DeviceAnswer& answer);
Fact<DeviceIdentity> ParseDeviceDescriptor(const DeviceAnswer& answer);
Fact<bool> ParseSeekPenalty(const DeviceAnswer& answer);  // true: the device incurs a seek penalty
Fact<bool> ParseTrimSupport(const DeviceAnswer& answer);
Fact<SectorSizes> ParseAccessAlignment(const DeviceAnswer& answer);
Fact<NvmeHealth> ParseNvmeHealth(const DeviceAnswer& answer);
Fact<bool> ParsePredictFailure(const DeviceAnswer& answer);  // true: the drive predicts its failure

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
    Fact<bool> scheduledOptimisation;

    // Rotating when any disk of the volume is known to be, solid state when every one is known
    // not to be.
    DriveKind Kind() const;
    // Every disk known to be on the NVMe bus.
    bool AllNvme() const;
    // A multiple of 4096 and of every disk's physical sector.
    Fact<bool> Aligned() const;
};

// Every query for the disks holding the volume of that drive letter.
DriveFacts ReadDriveFacts(DriveApi& api, wchar_t driveLetter);
// The same for the volume of the Windows directory; nothing is asked when it has no drive letter.
DriveFacts ReadSystemDriveFacts(DriveApi& api, const Str& windowsDirectory);

// The options that keep a hard disk fast when they are off (the catalogue's rows say which).
bool SlowsAHardDisk(Option option);

// The facts as the window and the log show them, one line each; trimInWindows: what the TRIM
// query found, nullopt without an answer.
std::vector<Str> DescribeDriveFacts(const DriveFacts& facts, std::optional<bool> trimInWindows);
// "диске 0 (Samsung SSD 980, NVMe)": the disks of the volume, after "на".
Str DisksText(const DriveFacts& facts);
Str BusName(const DeviceIdentity& identity);
// "1 МБ", "31,5 КБ", "512 байт".
Str SizeText(std::uint64_t bytes);

}  // namespace korvane
