#include "engine/drive_facts.h"

#include <limits>

namespace korvane {

namespace {

// Win32 errors a storage query gives when the driver does not know it.
constexpr long kErrInvalidFunction = 1, kErrFileNotFoundHere = 2, kErrPathNotFound = 3, kErrAccess = 5,
               kErrNotReady = 21, kErrNotSupported = 50, kErrInvalidParameter = 87;

Str ErrorReason(long error) {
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

DriveFacts ReadDriveFacts(DriveApi& api, wchar_t driveLetter) {
    DriveFacts f;
    f.driveLetter = driveLetter;
    const Fact<std::vector<std::uint32_t>> disks = ParseDiskExtents(api.VolumeDiskExtents(driveLetter));
    if (!disks.Known()) f.disksReason = disks.reason;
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
    f.partitionOffset = ParsePartitionOffset(api.VolumePartition(driveLetter));
    long error = 0;
    const std::optional<bool> scheduled = api.ScheduledOptimisation(&error);
    if (scheduled)
        f.scheduledOptimisation = Fact<bool>::Of(*scheduled);
    else if (const unsigned long code = static_cast<unsigned long>(error) & 0xFFFFFFFFul;
             code == 0x80070002ul || code == 0x80070003ul || error == kErrFileNotFoundHere)
        f.scheduledOptimisation = Fact<bool>::Unknown(L"задачи ScheduledDefrag нет");
    else
        f.scheduledOptimisation = Fact<bool>::Unknown(ErrorReason(error));
    return f;
}

DriveFacts ReadSystemDriveFacts(DriveApi& api, const Str& windowsDirectory) {
    const wchar_t letter = windowsDirectory.empty() ? 0 : windowsDirectory[0];
    const bool lettered = ((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z')) &&
                          windowsDirectory.size() >= 2 && windowsDirectory[1] == L':';
    if (lettered) return ReadDriveFacts(api, static_cast<wchar_t>(letter & ~0x20));
    DriveFacts f;
    f.disksReason = L"папка Windows не на диске с буквой";
    f.partitionOffset = Fact<std::uint64_t>::Unknown(f.disksReason);
    f.scheduledOptimisation = Fact<bool>::Unknown(f.disksReason);
    return f;
}

bool SlowsAHardDisk(Option option) { return Info(option).slowsHardDisk; }

Str SizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kK = 1024, kM = kK * 1024, kG = kM * 1024, kT = kG * 1024;
    auto oneDecimal = [](std::uint64_t v, std::uint64_t unit, const wchar_t* name) {
        const std::uint64_t tenths = (v % unit) * 10 / unit;
        return Number(v / unit) + (tenths ? L"," + Number(tenths) : Str()) + L" " + name;
    };
    if (bytes >= kT) return oneDecimal(bytes, kT, L"ТБ");
    if (bytes >= kG) return oneDecimal(bytes, kG, L"ГБ");
    if (bytes >= kM && bytes % kM == 0) return Number(bytes / kM) + L" МБ";
    if (bytes >= kM) return oneDecimal(bytes, kM, L"МБ");
    if (bytes >= kK && bytes % (kK / 2) == 0) return oneDecimal(bytes, kK, L"КБ");
    return Number(bytes) + L" байт";
}

Str BusName(const DeviceIdentity& id) {
    switch (id.bus) {
        case BusType::Scsi: return L"SCSI";
        case BusType::Atapi: return L"ATAPI";
        case BusType::Ata: return L"ATA";
        case BusType::Ieee1394: return L"IEEE 1394";
        case BusType::Ssa: return L"SSA";
        case BusType::Fibre: return L"Fibre Channel";
        case BusType::Usb: return L"USB";
        case BusType::Raid: return L"RAID";
        case BusType::IScsi: return L"iSCSI";
        case BusType::Sas: return L"SAS";
        case BusType::Sata: return L"SATA";
        case BusType::Sd: return L"SD";
        case BusType::Mmc: return L"MMC";
        case BusType::Virtual: return L"виртуальный диск";
        case BusType::FileBackedVirtual: return L"виртуальный диск в файле";
        case BusType::Spaces: return L"дисковое пространство";
        case BusType::Nvme: return L"NVMe";
        case BusType::Scm: return L"SCM";
        case BusType::Ufs: return L"UFS";
        case BusType::Unknown: break;
    }
    return L"неизвестная шина (" + Number(id.busCode) + L")";
}

namespace {

Str Unknown(const Str& reason) { return L"неизвестно (" + reason + L")"; }

Str Model(const DeviceIdentity& id) {
    Str name = id.vendor;
    if (!id.product.empty()) name += (name.empty() ? L"" : L" ") + id.product;
    return name.empty() ? L"без названия" : name;
}

Str WarningText(std::uint8_t w) {
    static const wchar_t* const kBits[] = {L"резерв ниже порога", L"температура вне допустимой", L"надёжность снижена",
                                           L"только чтение", L"отказ резервного питания памяти"};
    Str text;
    for (int i = 0; i < 5; ++i)
        if (w & (1u << i)) text += (text.empty() ? L"" : L", ") + Str(kBits[i]);
    if (w & 0xE0) text += (text.empty() ? L"" : L", ") + Str(L"код ") + Number(w);
    return text;
}

void DescribeDisk(const DiskFacts& d, std::optional<bool> trimInWindows, std::vector<Str>& out) {
    const Str head = L"Диск " + Number(d.number) + L": ";
    if (d.identity.Known()) {
        const DeviceIdentity& id = *d.identity.value;
        out.push_back(head + Model(id) + (id.revision.empty() ? L"" : L", прошивка " + id.revision) + L", шина " +
                      BusName(id));
    } else {
        out.push_back(head + L"модель и шина " + Unknown(d.identity.reason));
    }
    if (d.rotating.Known())
        out.push_back(*d.rotating.value ? L"Тип: жёсткий диск (Windows видит задержку позиционирования)"
                                        : L"Тип: твердотельный (SSD), как его видит Windows");
    else
        out.push_back(L"Тип: " + Unknown(d.rotating.reason));

    const Str windows = !trimInWindows   ? L"в Windows неизвестно"
                        : *trimInWindows ? L"включён в Windows"
                                         : L"выключен в Windows";
    const Str device = !d.trimSupported.Known() ? L"поддержка накопителем " + Unknown(d.trimSupported.reason)
                       : *d.trimSupported.value ? L"поддерживается накопителем"
                                                : L"накопитель его не поддерживает";
    out.push_back(L"TRIM: " + windows + L", " + device);

    if (d.sectors.Known())
        out.push_back(L"Сектор: логический " + Number(d.sectors.value->logical) + L" байт, физический " +
                      Number(d.sectors.value->physical) + L" байт");

    if (d.health.Known()) {
        const NvmeHealth& h = *d.health.value;
        out.push_back(L"Износ: " + Number(h.percentageUsed) + L" %, резерв " + Number(h.availableSpare) +
                      L" % (порог " + Number(h.availableSpareThreshold) + L" %)");
        out.push_back(h.criticalWarning ? L"Критическое предупреждение: " + WarningText(h.criticalWarning)
                                        : Str(L"Критических предупреждений нет"));
        Str line = L"Ошибки носителя: " + (h.mediaErrors ? Number(*h.mediaErrors) : Str(L"неизвестно"));
        line += L"; записано: " + (h.dataWrittenBytes ? SizeText(*h.dataWrittenBytes) : Str(L"неизвестно"));
        line += L"; наработка: " + (h.powerOnHours ? Number(*h.powerOnHours) + L" ч" : Str(L"неизвестно"));
        line += L"; температура: " +
                (h.temperatureCelsius ? std::to_wstring(*h.temperatureCelsius) + L" °C" : Str(L"неизвестно"));
        out.push_back(line);
    } else if (d.identity.Known() && d.identity.value->bus == BusType::Nvme) {
        out.push_back(L"Износ и здоровье: " + Unknown(d.health.reason));
    } else if (d.failurePredicted.Known()) {
        out.push_back(*d.failurePredicted.value ? L"SMART: накопитель предсказывает свой отказ, сохраните данные"
                                                : L"SMART: накопитель не предсказывает отказа");
    } else {
        out.push_back(L"SMART: " + Unknown(d.failurePredicted.reason));
    }
}

}  // namespace

std::vector<Str> DescribeDriveFacts(const DriveFacts& f, std::optional<bool> trimInWindows) {
    std::vector<Str> out;
    const Str volume = Str(1, f.driveLetter) + L":";
    if (f.disks.empty()) {
        out.push_back(L"Диски тома Windows " + volume + L" " + Unknown(f.disksReason));
        out.push_back(L"TRIM: " +
                      Str(!trimInWindows   ? L"в Windows неизвестно"
                          : *trimInWindows ? L"включён в Windows"
                                           : L"выключен в Windows") +
                      L", поддержка накопителем неизвестна");
    } else {
        out.push_back(L"Том Windows " + volume + L" на " + DisksText(f));
        for (const DiskFacts& d : f.disks) DescribeDisk(d, trimInWindows, out);
    }
    const Fact<bool> aligned = f.Aligned();
    if (aligned.Known())
        out.push_back((*aligned.value ? L"Раздел выровнен (смещение " : L"Раздел не выровнен (смещение ") +
                      SizeText(*f.partitionOffset.value) + L")");
    else if (f.partitionOffset.Known())
        out.push_back(L"Выравнивание раздела (смещение " + SizeText(*f.partitionOffset.value) + L"): " +
                      Unknown(aligned.reason));
    else
        out.push_back(L"Выравнивание раздела: " + Unknown(aligned.reason));
    out.push_back(L"Оптимизация дисков Windows по расписанию: " +
                  (f.scheduledOptimisation.Known() ? Str(*f.scheduledOptimisation.value ? L"включена" : L"выключена")
                                                   : Unknown(f.scheduledOptimisation.reason)));
    return out;
}

Str DisksText(const DriveFacts& f) {
    if (f.disks.empty()) return L"неизвестном диске";
    Str text;
    for (const DiskFacts& d : f.disks) {
        if (!text.empty()) text += L", ";
        text += L"диске " + Number(d.number);
        if (d.identity.Known()) text += L" (" + Model(*d.identity.value) + L", " + BusName(*d.identity.value) + L")";
    }
    return text;
}

}  // namespace korvane
