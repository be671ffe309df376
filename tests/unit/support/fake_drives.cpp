#include "fake_drives.h"

namespace korvane::test {

namespace answers {

void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

namespace {
void PutU64(Bytes& b, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
DeviceAnswer Versioned(std::size_t size) {
    DeviceAnswer a;
    a.bytes.assign(size, 0);
    PutU32(a.bytes, 0, static_cast<std::uint32_t>(size));  // Version: the structure's size
    PutU32(a.bytes, 4, static_cast<std::uint32_t>(size));
    return a;
}
}  // namespace

DeviceAnswer Error(long code) { return DeviceAnswer{code, {}}; }

DeviceAnswer Extents(const std::vector<std::uint32_t>& disks) {
    DeviceAnswer a;
    a.bytes.assign(8 + 24 * disks.size(), 0);
    PutU32(a.bytes, 0, static_cast<std::uint32_t>(disks.size()));
    for (std::size_t i = 0; i < disks.size(); ++i) {
        PutU32(a.bytes, 8 + 24 * i, disks[i]);
        PutU64(a.bytes, 8 + 24 * i + 8, 1048576);
        PutU64(a.bytes, 8 + 24 * i + 16, 100ull << 30);
    }
    return a;
}

DeviceAnswer Partition(std::uint64_t startingOffset) {
    DeviceAnswer a;
    a.bytes.assign(144, 0);
    PutU32(a.bytes, 0, 1);  // PARTITION_STYLE_GPT
    PutU64(a.bytes, 8, startingOffset);
    PutU64(a.bytes, 16, 100ull << 30);
    PutU32(a.bytes, 24, 3);  // PartitionNumber
    return a;
}

DeviceAnswer Device(BusType bus, const std::string& vendor, const std::string& product, const std::string& revision) {
    DeviceAnswer a = Versioned(40);
    auto add = [&a](const std::string& s, std::size_t field) {
        if (s.empty()) return;
        PutU32(a.bytes, field, static_cast<std::uint32_t>(a.bytes.size()));
        a.bytes.insert(a.bytes.end(), s.begin(), s.end());
        a.bytes.push_back(0);
    };
    add(vendor, 12);
    add(product, 16);
    add(revision, 20);
    PutU32(a.bytes, 4, static_cast<std::uint32_t>(a.bytes.size()));
    PutU32(a.bytes, 28, static_cast<std::uint32_t>(bus));
    return a;
}

DeviceAnswer SeekPenalty(bool incurs) {
    DeviceAnswer a = Versioned(12);
    a.bytes[8] = incurs;
    return a;
}

DeviceAnswer Trim(bool enabled) {
    DeviceAnswer a = Versioned(12);
    a.bytes[8] = enabled;
    return a;
}

DeviceAnswer Alignment(std::uint32_t logical, std::uint32_t physical) {
    DeviceAnswer a = Versioned(28);
    PutU32(a.bytes, 8, 64);
    PutU32(a.bytes, 16, logical);
    PutU32(a.bytes, 20, physical);
    return a;
}

DeviceAnswer NvmeHealth(const Health& h) {
    DeviceAnswer a = Versioned(8 + 40 + 512);
    PutU32(a.bytes, 8, 3);        // ProtocolTypeNvme
    PutU32(a.bytes, 12, 2);       // NVMeDataTypeLogPage
    PutU32(a.bytes, 16, 2);       // the health log
    PutU32(a.bytes, 8 + 16, 40);  // ProtocolDataOffset, from STORAGE_PROTOCOL_SPECIFIC_DATA
    PutU32(a.bytes, 8 + 20, 512);
    const std::size_t log = 48;
    a.bytes[log] = h.warning;
    a.bytes[log + 1] = static_cast<std::uint8_t>(h.kelvin);
    a.bytes[log + 2] = static_cast<std::uint8_t>(h.kelvin >> 8);
    a.bytes[log + 3] = h.spare;
    a.bytes[log + 4] = h.threshold;
    a.bytes[log + 5] = h.used;
    PutU64(a.bytes, log + 48, h.unitsWritten);
    PutU64(a.bytes, log + 128, h.hours);
    PutU64(a.bytes, log + 160, h.mediaErrors);
    return a;
}

DeviceAnswer PredictFailure(bool predicted) {
    DeviceAnswer a;
    a.bytes.assign(516, 0);
    PutU32(a.bytes, 0, predicted);
    return a;
}

}  // namespace answers

using namespace answers;

void FakeDrives::NvmeSsd(const Health& health) {
    extents = Extents({0});
    partition = Partition(1048576);
    disks[{0, Query::Device}] = Device(BusType::Nvme, "", "Samsung SSD 980 1TB", "1B4QFXO7");
    disks[{0, Query::SeekPenalty}] = SeekPenalty(false);
    disks[{0, Query::Trim}] = Trim(true);
    disks[{0, Query::AccessAlignment}] = Alignment(512, 512);
    disks[{0, Query::NvmeHealth}] = NvmeHealth(health);
    scheduled = true;
}

void FakeDrives::SataSsd(bool trim) {
    extents = Extents({0});
    partition = Partition(1048576);
    disks[{0, Query::Device}] = Device(BusType::Sata, "", "KINGSTON SA400S37240G", "S1Z40102");
    disks[{0, Query::SeekPenalty}] = SeekPenalty(false);
    disks[{0, Query::Trim}] = Trim(trim);
    disks[{0, Query::AccessAlignment}] = Alignment(512, 4096);
    disks[{0, Query::PredictFailure}] = PredictFailure(false);
    scheduled = true;
}

void FakeDrives::HardDisk() {
    extents = Extents({0});
    partition = Partition(1048576);
    disks[{0, Query::Device}] = Device(BusType::Sata, "", "WDC WD10EZEX-08WN4A0", "01.01A01");
    disks[{0, Query::SeekPenalty}] = SeekPenalty(true);
    disks[{0, Query::Trim}] = Trim(false);
    disks[{0, Query::AccessAlignment}] = Alignment(512, 4096);
    disks[{0, Query::PredictFailure}] = PredictFailure(false);
    scheduled = true;
}

DeviceAnswer FakeDrives::VolumeDiskExtents(wchar_t driveLetter) {
    asked.push_back("extents " + std::string(1, static_cast<char>(driveLetter)));
    return extents;
}

DeviceAnswer FakeDrives::VolumePartition(wchar_t driveLetter) {
    asked.push_back("partition " + std::string(1, static_cast<char>(driveLetter)));
    return partition;
}

DeviceAnswer FakeDrives::DiskQuery(std::uint32_t disk, Query query) {
    asked.push_back("disk " + std::to_string(disk) + " " + std::to_string(static_cast<int>(query)));
    auto it = disks.find({disk, query});
    return it == disks.end() ? Error(1) : it->second;
}

std::optional<bool> FakeDrives::ScheduledOptimisation(long* error) {
    asked.push_back("schedule");
    *error = scheduled ? 0 : scheduledError;
    return scheduled;
}

}  // namespace korvane::test
