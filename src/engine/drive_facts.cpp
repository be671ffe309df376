#include "engine/drive_facts.h"

#include <limits>

namespace korvane {

namespace {

// Win32 errors a storage query gives when the driver does not know it.
constexpr long kErrInvalidFunction = 1, kErrFileNotFoundHere = 2, kErrPathNotFound = 3, kErrAccess = 5,
               kErrNotReady = 21, kErrNotSupported = 50, kErrInvalidParameter = 87;

}  // namespace

Str ErrorReason(long error) {
    if (error == kErrNoAnswer) return L"нет ответа за " + std::to_wstring(kDriveReadingDeadlineMs / 1000) + L" с";
    Str hex = L"0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        hex += L"0123456789ABCDEF"[(static_cast<unsigned long>(error) >> shift) & 0xF];
    // An HRESULT reads as one in hex; a Win32 error in decimal.
    const Str code = L" (код " + (error < 0 || error > 0xFFFF ? hex : std::to_wstring(error)) + L")";
    switch (error) {
        case kErrInvalidFunction:
        case kErrNotSupported:
        case kErrInvalidParameter: return L"Windows или драйвер не отвечает на этот запрос" + code;
        case kErrAccess: return L"нет доступа к устройству" + code;
        case kErrFileNotFoundHere:
        case kErrPathNotFound:
        case kErrNotReady: return L"устройство недоступно" + code;
        default: return L"ошибка Windows" + code;
    }
}

namespace {

Str ShortReason(std::size_t size) { return L"ответ короче описанной структуры (" + std::to_wstring(size) + L" байт)"; }

// The bytes of an answer, read only within what was returned.
class Reader {
public:
    explicit Reader(const Bytes& b) : b_(b) {}
    std::size_t size() const { return b_.size(); }
    bool Has(std::size_t offset, std::size_t length) const {
        return offset <= b_.size() && length <= b_.size() - offset;
    }
    std::uint8_t U8(std::size_t o) const { return b_[o]; }
    std::uint32_t U32(std::size_t o) const {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | b_[o + i];
        return v;
    }
    std::uint64_t U64(std::size_t o) const {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | b_[o + i];
        return v;
    }
    // A 128-bit counter that fits 64 bits; nullopt beyond.
    std::optional<std::uint64_t> U128(std::size_t o) const {
        if (U64(o + 8) != 0) return std::nullopt;
        return U64(o);
    }

private:
    const Bytes& b_;
};

// The descriptors that begin with Version and Size: the returned bytes must hold the field's end,
// and so must the size the descriptor gives itself (an older, shorter version lacks the field).
std::optional<Str> DescriptorProblem(const DeviceAnswer& answer, std::size_t fieldsEnd) {
    if (answer.error) return ErrorReason(answer.error);
    const Reader r(answer.bytes);
    if (!r.Has(0, fieldsEnd)) return ShortReason(r.size());
    if (r.U32(4) < fieldsEnd) return Str(L"устройство описывает ответ короче этого поля");
    return std::nullopt;
}

// An ASCII string of the device descriptor: from its offset to its terminating zero, within the
// bytes returned and the descriptor's own size. Offset 0: the device names none.
std::optional<Str> DescriptorString(const Reader& r, std::uint32_t offset, std::size_t limit) {
    if (offset == 0) return Str();
    if (offset >= limit) return std::nullopt;
    Str s;
    for (std::size_t i = offset; i < limit; ++i) {
        const std::uint8_t c = r.U8(i);
        if (c == 0) {
            const std::size_t first = s.find_first_not_of(L' ');
            if (first == Str::npos) return Str();
            return s.substr(first, s.find_last_not_of(L' ') - first + 1);
        }
        s += (c >= 0x20 && c < 0x7F) ? static_cast<wchar_t>(c) : L'?';
    }
    return std::nullopt;  // no end within the answer
}

Str Number(std::uint64_t v) { return std::to_wstring(v); }

}  // namespace

Fact<std::vector<std::uint32_t>> ParseDiskExtents(const DeviceAnswer& answer) {
    using F = Fact<std::vector<std::uint32_t>>;
    if (answer.error) return F::Unknown(ErrorReason(answer.error));
    const Reader r(answer.bytes);
    if (!r.Has(0, 4)) return F::Unknown(ShortReason(r.size()));
    // NumberOfDiskExtents, then the DISK_EXTENT array at offset 8, 24 bytes each.
    const std::uint64_t count = r.U32(0);
    if (count == 0) return F::Unknown(L"том не лежит ни на одном диске");
    if ((r.size() < 8) || (r.size() - 8) / 24 < count)
        return F::Unknown(L"ответ не вмещает " + Number(count) + L" частей тома");
    std::vector<std::uint32_t> disks;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t disk = r.U32(8 + 24 * static_cast<std::size_t>(i));
        bool seen = false;
        for (std::uint32_t d : disks) seen = seen || d == disk;
        if (!seen) disks.push_back(disk);
    }
    return F::Of(disks);
}

Fact<std::uint64_t> ParsePartitionOffset(const DeviceAnswer& answer) {
    using F = Fact<std::uint64_t>;
    if (answer.error) return F::Unknown(ErrorReason(answer.error));
    const Reader r(answer.bytes);
    // PartitionStyle, then StartingOffset at 8 (LARGE_INTEGER).
    if (!r.Has(8, 8)) return F::Unknown(ShortReason(r.size()));
    const std::uint64_t offset = r.U64(8);
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return F::Unknown(L"отрицательное смещение раздела");
    return F::Of(offset);
}

Fact<DeviceIdentity> ParseDeviceDescriptor(const DeviceAnswer& answer) {
    using F = Fact<DeviceIdentity>;
    // Version, Size, four bytes of type and flags, the offsets of vendor, product, revision and
    // serial number, then BusType at 28.
    if (auto problem = DescriptorProblem(answer, 32)) return F::Unknown(*problem);
    const Reader r(answer.bytes);
    const std::size_t limit = std::min<std::size_t>(r.size(), r.U32(4));
    DeviceIdentity id;
    id.busCode = r.U32(28);
    id.bus =
        id.busCode <= static_cast<std::uint32_t>(BusType::Ufs) ? static_cast<BusType>(id.busCode) : BusType::Unknown;
    const std::optional<Str> vendor = DescriptorString(r, r.U32(12), limit),
                             product = DescriptorString(r, r.U32(16), limit),
                             revision = DescriptorString(r, r.U32(20), limit);
    if (!vendor || !product || !revision) return F::Unknown(L"название устройства за пределами ответа");
    id.vendor = *vendor;
    id.product = *product;
    id.revision = *revision;
    return F::Of(id);
}

Fact<bool> ParseSeekPenalty(const DeviceAnswer& answer) {
    if (auto problem = DescriptorProblem(answer, 9)) return Fact<bool>::Unknown(*problem);
    return Fact<bool>::Of(answer.bytes[8] != 0);  // IncursSeekPenalty
}

Fact<bool> ParseTrimSupport(const DeviceAnswer& answer) {
    if (auto problem = DescriptorProblem(answer, 9)) return Fact<bool>::Unknown(*problem);
    return Fact<bool>::Of(answer.bytes[8] != 0);  // TrimEnabled
}

Fact<SectorSizes> ParseAccessAlignment(const DeviceAnswer& answer) {
    using F = Fact<SectorSizes>;
    // BytesPerLogicalSector at 16, BytesPerPhysicalSector at 20.
    if (auto problem = DescriptorProblem(answer, 24)) return F::Unknown(*problem);
    const Reader r(answer.bytes);
    SectorSizes s{r.U32(16), r.U32(20)};
    auto sound = [](std::uint32_t v) { return v >= 512 && (v & (v - 1)) == 0; };
    if (!sound(s.logical) || !sound(s.physical) || s.physical < s.logical)
        return F::Unknown(L"размеры сектора не сходятся (" + Number(s.logical) + L" / " + Number(s.physical) + L")");
    return F::Of(s);
}

Fact<NvmeHealth> ParseNvmeHealth(const DeviceAnswer& answer) {
    using F = Fact<NvmeHealth>;
    constexpr std::size_t kSpecific = 8, kLogBytes = 512;
    // Version, Size, then STORAGE_PROTOCOL_SPECIFIC_DATA (40 bytes): ProtocolType, DataType,
    // RequestValue, RequestSubValue, then the data's offset (from that structure) and length.
    if (auto problem = DescriptorProblem(answer, kSpecific + 40)) return F::Unknown(*problem);
    const Reader r(answer.bytes);
    if (r.U32(kSpecific) != 3 || r.U32(kSpecific + 4) != 2 || r.U32(kSpecific + 8) != 2)
        return F::Unknown(L"ответ не о журнале здоровья NVMe");
    const std::uint64_t offset = r.U32(kSpecific + 16), length = r.U32(kSpecific + 20);
    if (length < kLogBytes) return F::Unknown(L"журнал здоровья короче 512 байт");
    // In 64 bits: a 32-bit build must not wrap a lying offset into the answer.
    const std::uint64_t start = kSpecific + offset;
    if (offset < 40 || start > r.size() || r.size() - start < kLogBytes)
        return F::Unknown(L"журнал здоровья за пределами ответа");
    const std::size_t log = static_cast<std::size_t>(start);
    NvmeHealth h;
    h.criticalWarning = r.U8(log);
    const unsigned kelvin = r.U8(log + 1) | (r.U8(log + 2) << 8);
    if (kelvin != 0) h.temperatureCelsius = static_cast<int>(kelvin) - 273;
    h.availableSpare = r.U8(log + 3);
    h.availableSpareThreshold = r.U8(log + 4);
    h.percentageUsed = r.U8(log + 5);
    // Data units of 1000 blocks of 512 bytes.
    if (auto units = r.U128(log + 48); units && *units <= std::numeric_limits<std::uint64_t>::max() / 512000)
        h.dataWrittenBytes = *units * 512000;
    h.powerOnHours = r.U128(log + 128);
    h.mediaErrors = r.U128(log + 160);
    return F::Of(h);
}

Fact<bool> ParsePredictFailure(const DeviceAnswer& answer) {
    if (answer.error) return Fact<bool>::Unknown(ErrorReason(answer.error));
    const Reader r(answer.bytes);
    if (!r.Has(0, 4)) return Fact<bool>::Unknown(ShortReason(r.size()));
    return Fact<bool>::Of(r.U32(0) != 0);
}

DriveKind DriveFacts::Kind() const {
    if (disks.empty()) return DriveKind::Unknown;
    bool allSolid = true;
    for (const DiskFacts& d : disks) {
        if (d.rotating.value == true) return DriveKind::Rotating;
        allSolid = allSolid && d.rotating.value == false;
    }
    return allSolid ? DriveKind::SolidState : DriveKind::Unknown;
}

bool DriveFacts::AllNvme() const {
    if (disks.empty()) return false;
    for (const DiskFacts& d : disks)
        if (!d.identity.Known() || d.identity.value->bus != BusType::Nvme) return false;
    return true;
}

Fact<bool> DriveFacts::Aligned() const {
    if (!partitionOffset.Known()) return Fact<bool>::Unknown(partitionOffset.reason);
    const std::uint64_t offset = *partitionOffset.value;
    if (offset % 4096 != 0) return Fact<bool>::Of(false);
    if (disks.empty()) return Fact<bool>::Unknown(L"размер физического сектора неизвестен");
    for (const DiskFacts& d : disks) {
        if (!d.sectors.Known())
            return Fact<bool>::Unknown(L"размер физического сектора неизвестен: " + d.sectors.reason);
        if (offset % d.sectors.value->physical != 0) return Fact<bool>::Of(false);
    }
    return Fact<bool>::Of(true);
}

Fact<ScheduledTask> ParseScheduledTask(std::optional<bool> enabled, long error) {
    using F = Fact<ScheduledTask>;
    if (enabled) return F::Of(*enabled ? ScheduledTask::Enabled : ScheduledTask::Disabled);
    const unsigned long code = static_cast<unsigned long>(error) & 0xFFFFFFFFul;
    if (code == 0x80070002ul || code == 0x80070003ul || error == kErrFileNotFoundHere)
        return F::Of(ScheduledTask::Missing);
    return F::Unknown(ErrorReason(error));
}

// The volume first, then its disks, the scheduler last: a disk that does not answer leaves the
// partition known, and a scheduler that does not answer leaves everything else known.
DriveFacts ReadDriveFacts(DriveApi& api, wchar_t driveLetter) {
    DriveFacts f;
    f.driveLetter = driveLetter;
    const Fact<std::vector<std::uint32_t>> disks = ParseDiskExtents(api.VolumeDiskExtents(driveLetter));
    if (!disks.Known()) f.disksReason = disks.reason;
    f.partitionOffset = ParsePartitionOffset(api.VolumePartition(driveLetter));
    for (std::uint32_t n : disks.value.value_or(std::vector<std::uint32_t>())) {
        DiskFacts d;
        d.number = n;
        d.identity = ParseDeviceDescriptor(api.DiskQuery(n, DriveApi::Query::Device));
        d.rotating = ParseSeekPenalty(api.DiskQuery(n, DriveApi::Query::SeekPenalty));
        d.trimSupported = ParseTrimSupport(api.DiskQuery(n, DriveApi::Query::Trim));
        d.sectors = ParseAccessAlignment(api.DiskQuery(n, DriveApi::Query::AccessAlignment));
        const bool nvme = d.identity.Known() && d.identity.value->bus == BusType::Nvme;
        // The NVMe log is asked only of NVMe; SMART's verdict of the others.
        if (nvme) {
            d.health = ParseNvmeHealth(api.DiskQuery(n, DriveApi::Query::NvmeHealth));
            d.failurePredicted = Fact<bool>::Unknown(L"у NVMe вместо этого журнал здоровья");
        } else {
            d.health = Fact<NvmeHealth>::Unknown(L"не NVMe");
            d.failurePredicted = ParsePredictFailure(api.DiskQuery(n, DriveApi::Query::PredictFailure));
        }
        f.disks.push_back(d);
    }
    long error = 0;
    const std::optional<bool> enabled = api.ScheduledOptimisation(&error);
    f.scheduledTask = ParseScheduledTask(enabled, error);
    return f;
}

}  // namespace korvane
