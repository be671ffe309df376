// The drive facts' queries in memory, and their answers built byte for byte from the documented
// structures (little-endian, the offsets of the Windows headers).
#pragma once
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/drive_reading.h"

namespace korvane::test {

namespace answers {
DeviceAnswer Error(long code);
DeviceAnswer Extents(const std::vector<std::uint32_t>& disks);  // VOLUME_DISK_EXTENTS
DeviceAnswer Partition(std::uint64_t startingOffset);           // PARTITION_INFORMATION_EX (GPT)
// STORAGE_DEVICE_DESCRIPTOR with the strings after the fixed part.
DeviceAnswer Device(BusType bus, const std::string& vendor, const std::string& product, const std::string& revision);
DeviceAnswer SeekPenalty(bool incurs);                                  // DEVICE_SEEK_PENALTY_DESCRIPTOR
DeviceAnswer Trim(bool enabled);                                        // DEVICE_TRIM_DESCRIPTOR
DeviceAnswer Alignment(std::uint32_t logical, std::uint32_t physical);  // STORAGE_ACCESS_ALIGNMENT_DESCRIPTOR
struct Health {
    std::uint8_t warning = 0, spare = 100, threshold = 10, used = 3;
    unsigned kelvin = 308;
    std::uint64_t unitsWritten = 20000, hours = 1234, mediaErrors = 0;
};
// STORAGE_PROTOCOL_DATA_DESCRIPTOR with the 512-byte health log after it.
DeviceAnswer NvmeHealth(const Health& h);
DeviceAnswer PredictFailure(bool predicted);  // STORAGE_PREDICT_FAILURE
void PutU32(Bytes& b, std::size_t at, std::uint32_t v);
}  // namespace answers

// A reading runs on a thread of its own, as on Windows. Time passes only when a test says so:
// PassDeadline, or a wait at least as long as the deadline while a query hangs.
struct FakeDrives : DriveApi {
    FakeDrives() = default;
    FakeDrives(const FakeDrives&) = delete;
    FakeDrives& operator=(const FakeDrives&) = delete;
    ~FakeDrives() override;  // every reading given up, its worker joined

    // Nothing answers at first (as under Wine): every fact unknown.
    DeviceAnswer extents = answers::Error(1), partition = answers::Error(1);
    std::map<std::pair<std::uint32_t, Query>, DeviceAnswer> disks;
    std::optional<bool> scheduled;
    long scheduledError = 0x80070002;
    std::vector<std::string> asked;  // "extents C", "partition C", "disk 0 3", "schedule"
    // Queries, as asked names them, that never answer on a reading's worker: they block until the
    // reading is given up, which cancels them (they then fail with ERROR_OPERATION_ABORTED).
    std::set<std::string> hang;
    int cancelled = 0;                // hanging queries cancelled
    std::vector<unsigned> deadlines;  // the deadline of each reading started

    // Disk 0 holds C: at 1 MB, answering as a drive of that kind does.
    void NvmeSsd(const answers::Health& health = {});
    void SataSsd(bool trim = true);
    void HardDisk();

    DeviceAnswer VolumeDiskExtents(wchar_t driveLetter) override;
    DeviceAnswer VolumePartition(wchar_t driveLetter) override;
    DeviceAnswer DiskQuery(std::uint32_t disk, Query query) override;
    std::optional<bool> ScheduledOptimisation(long* error) override;
    std::unique_ptr<DriveReading> StartReading(wchar_t driveLetter, unsigned deadlineMs,
                                               std::function<void()> ended) override;
    // The deadline of the last reading passes while it runs: what the platform's clock does.
    void PassDeadline();
    // Whether the last reading's worker waits in a hanging query (waiting until it does, or ends).
    bool Blocked();

    struct Run;

private:
    DeviceAnswer Ask(const std::string& query, const DeviceAnswer& answer);
    void GiveUp(Run& run);
    void Join(Run& run);
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Run>> runs_;
    friend class FakeReading;
};

}  // namespace korvane::test
