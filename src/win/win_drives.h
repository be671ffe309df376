// The drive facts' queries on Win32: the volume and its physical disks opened for no data access
// (read access only where a driver insists), the Task Scheduler read through its COM interface,
// its class taken from the system directory's taskschd.dll.
#pragma once
#include "engine/drive_facts.h"

namespace korvane::win {

class WinDrives : public DriveApi {
public:
    DeviceAnswer VolumeDiskExtents(wchar_t driveLetter) override;
    DeviceAnswer VolumePartition(wchar_t driveLetter) override;
    DeviceAnswer DiskQuery(std::uint32_t disk, Query query) override;
    std::optional<bool> ScheduledOptimisation(long* error) override;
};

}  // namespace korvane::win
