// The drive facts' queries on Win32: the volume and its physical disks opened for no data access
// (read access only where a driver insists), the Task Scheduler read through its COM interface,
// its class taken from the system directory's taskschd.dll. A reading asks them on a worker
// thread of its own, and a watcher thread gives it up at its deadline, cancelling the query the
// worker waits in (CancelSynchronousIo).
#pragma once
#include "engine/drive_reading.h"

namespace korvane::win {

class WinDrives : public DriveApi {
public:
    DeviceAnswer VolumeDiskExtents(wchar_t driveLetter) override;
    DeviceAnswer VolumePartition(wchar_t driveLetter) override;
    DeviceAnswer DiskQuery(std::uint32_t disk, Query query) override;
    std::optional<bool> ScheduledOptimisation(long* error) override;
    std::unique_ptr<DriveReading> StartReading(wchar_t driveLetter, unsigned deadlineMs,
                                               std::function<void()> ended) override;
};

}  // namespace korvane::win
