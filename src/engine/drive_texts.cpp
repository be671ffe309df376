// The drive facts in the words the window, the log and the report share.
#include "engine/drive_facts.h"

#include "engine/system_state.h"

namespace korvane {

namespace {
Str Number(std::uint64_t v) { return std::to_wstring(v); }
}  // namespace

// In the order of the bits; what they mean is the health log's own definition.
const CriticalWarningBit kCriticalWarningBits[6] = {
    {0x01, "availableSpareBelowThreshold", L"резерв ниже порога: запасные блоки на исходе",
     L"сохраните данные и готовьте замену накопителя"},
    {0x02, "temperature", L"температура вне допустимых пределов",
     L"проверьте охлаждение; сам накопитель может быть исправен, предупреждение уходит вместе с перегревом"},
    {0x04, "reliabilityDegraded", L"надёжность снижена из-за ошибок носителя или внутренней ошибки",
     L"сохраните данные и замените накопитель"},
    {0x08, "readOnly", L"носитель переведён в режим только для чтения",
     L"записать на него больше нельзя: скопируйте данные и замените накопитель"},
    {0x10, "volatileMemoryBackupFailed", L"отказало резервное питание энергозависимой памяти (кэша)",
     L"при внезапном отключении питания данные из кэша могут пропасть: сохраните данные, обратитесь к "
     L"производителю"},
    {0x20, "persistentMemoryRegionReadOnly", L"область постоянной памяти (PMR) только для чтения или ненадёжна",
     L"касается только этой области, которой пользуются особые программы: обратитесь к производителю"},
};

int RemainingLifePercent(const NvmeHealth& h) { return h.percentageUsed >= 100 ? 0 : 100 - h.percentageUsed; }

ScheduledOptimisation ScheduledOptimisationOf(const DriveFacts& facts, const SystemState& state) {
    ScheduledOptimisation s;
    if (CompareOrdinal(state.windowsVersion, L"6.2") < 0) {
        s.state = ScheduledOptimisation::State::NotOnThisWindows;
        return s;
    }
    s.serviceMissing = state.servicesMissing.Has(Option::DefragService);
    s.serviceDisabled = !s.serviceMissing && state.DefragServiceOff();
    s.taskMissing = facts.scheduledTask.value == ScheduledTask::Missing;
    s.taskDisabled = facts.scheduledTask.value == ScheduledTask::Disabled;
    if (s.serviceMissing || s.serviceDisabled || s.taskMissing || s.taskDisabled)
        s.state = ScheduledOptimisation::State::CannotRun;
    else if (!facts.scheduledTask.Known())
        s.reason = facts.scheduledTask.reason;
    else
        s.state = ScheduledOptimisation::State::Runs;
    return s;
}

Str ScheduledOptimisationText(const ScheduledOptimisation& s) {
    switch (s.state) {
        case ScheduledOptimisation::State::Runs:
            return L"выполняется: задача ScheduledDefrag включена, служба defragsvc не отключена";
        case ScheduledOptimisation::State::CannotRun: {
            Str why;
            auto add = [&why](bool holds, const wchar_t* text) {
                if (holds) why += (why.empty() ? L"" : L", ") + Str(text);
            };
            add(s.taskDisabled, L"задача ScheduledDefrag отключена");
            add(s.taskMissing, L"задачи ScheduledDefrag нет");
            add(s.serviceDisabled, L"служба defragsvc отключена");
            add(s.serviceMissing, L"службы defragsvc нет");
            return L"не может выполняться: " + why;
        }
        case ScheduledOptimisation::State::NotOnThisWindows:
            return L"нет в этой Windows: в Windows 7 нет ReTrim, её еженедельная задача только дефрагментирует";
        case ScheduledOptimisation::State::Unknown: break;
    }
    return L"неизвестно (" + s.reason + L")";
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

Str WearLine(const NvmeHealth& h) {
    const Str used = Number(h.percentageUsed) + (h.percentageUsed == 255 ? L" % или больше" : L" %");
    const Str windows = L" (Windows показывает оставшийся срок службы: " + Number(RemainingLifePercent(h)) + L" %)";
    if (h.percentageUsed < 100) return L"Износ: " + used + L" ресурса по оценке накопителя" + windows;
    return L"Износ: " + used + L" — расчётный ресурс израсходован, но это ещё не отказ" + windows;
}

void WarningLines(std::uint8_t w, std::vector<Str>& out) {
    if (w == 0) {
        out.push_back(L"Критических предупреждений нет");
        return;
    }
    std::uint8_t known = 0;
    for (const CriticalWarningBit& bit : kCriticalWarningBits) {
        known |= bit.mask;
        if (w & bit.mask) out.push_back(L"Критическое предупреждение: " + Str(bit.meaning) + L" — " + bit.advice);
    }
    if (w & ~known)
        out.push_back(L"Критическое предупреждение: неописанные биты (код " + Number(w) +
                      L") — уточните у производителя");
}

Str MediaErrorsLine(const std::optional<std::uint64_t>& errors) {
    if (!errors) return L"Ошибки носителя: неизвестно";
    if (*errors == 0) return L"Ошибки носителя: 0 (данные ни разу не терялись)";
    return L"Ошибки носителя: " + Number(*errors) +
           L" — столько раз накопитель не смог восстановить данные: данные уже терялись, проверьте важные файлы и "
           L"копии";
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
        out.push_back(WearLine(h));
        out.push_back(L"Резерв: " + Number(h.availableSpare) + L" % (порог " + Number(h.availableSpareThreshold) +
                      L" %)");
        WarningLines(h.criticalWarning, out);
        out.push_back(MediaErrorsLine(h.mediaErrors));
        Str line = L"Записано: " + (h.dataWrittenBytes ? SizeText(*h.dataWrittenBytes) : Str(L"неизвестно"));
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

namespace {

std::vector<Str> Describe(const DriveFacts& f, std::optional<bool> trimInWindows, const Str& schedule) {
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
    out.push_back(L"Оптимизация дисков Windows по расписанию: " + schedule);
    return out;
}

}  // namespace

std::vector<Str> DescribeDriveFacts(const DriveFacts& f, const SystemState& state) {
    return Describe(f, state.TrimInWindows(), ScheduledOptimisationText(ScheduledOptimisationOf(f, state)));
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
