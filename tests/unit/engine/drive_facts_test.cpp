// The drive facts from the storage queries' answers, built byte for byte from the documented
// structures: what each kind of drive tells, and answers that are short or do not add up.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fake_drives.h"
#include "machine.h"

namespace korvane::test {
namespace {

using namespace answers;
using Query = DriveApi::Query;

// Windows 8.1 with the defragmentation service as it comes, TRIM as given (nullopt: no answer).
SystemState StateWith(std::optional<bool> trim) {
    SystemState s;
    s.windowsVersion = L"6.3";
    s.trimKnown = trim.has_value();
    s.trimOn = trim.value_or(false);
    return s;
}

std::vector<std::string> Lines(const DriveFacts& f, std::optional<bool> trim = true) {
    std::vector<std::string> out;
    for (const Str& l : DescribeDriveFacts(f, StateWith(trim))) out.push_back(Narrow(l));
    return out;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(DriveFacts, NvmeSsd) {
    FakeDrives d;
    d.NvmeSsd();
    const DriveFacts f = ReadDriveFacts(d, L'C');
    ASSERT_EQ(f.disks.size(), 1u);
    EXPECT_EQ(f.Kind(), DriveKind::SolidState);
    EXPECT_TRUE(f.AllNvme());
    const auto lines = Lines(f);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Том Windows C: на диске 0 (Samsung SSD 980 1TB, NVMe)",
                         "Диск 0: Samsung SSD 980 1TB, прошивка 1B4QFXO7, шина NVMe",
                         "Тип: твердотельный (SSD), как его видит Windows",
                         "TRIM: включён в Windows, поддерживается накопителем",
                         "Сектор: логический 512 байт, физический 512 байт",
                         "Износ: 3 % ресурса по оценке накопителя (Windows показывает оставшийся срок службы: 97 %)",
                         "Резерв: 100 % (порог 10 %)",
                         "Критических предупреждений нет",
                         "Ошибки носителя: 0 (данные ни разу не терялись)",
                         "Записано: 9,5 ГБ; наработка: 1234 ч; температура: 35 °C",
                         "Раздел выровнен (смещение 1 МБ)",
                         "Оптимизация дисков Windows по расписанию: выполняется: задача ScheduledDefrag включена, "
                         "служба defragsvc не отключена",
                     }));
    // The NVMe log, not SMART's verdict, and every query on the disk the volume lies on: the
    // volume's first, the scheduler's last.
    EXPECT_EQ(d.asked, (std::vector<std::string>{"extents C", "partition C", "disk 0 0", "disk 0 1", "disk 0 2",
                                                 "disk 0 3", "disk 0 4", "schedule"}));
}

TEST(DriveFacts, SataSsdWithoutTrimAndAMisalignedPartition) {
    FakeDrives d;
    d.SataSsd(false);
    d.partition = Partition(32256);  // 63 sectors of 512 bytes, as Windows XP laid partitions out
    const DriveFacts f = ReadDriveFacts(d, L'C');
    EXPECT_EQ(f.Kind(), DriveKind::SolidState);
    EXPECT_FALSE(f.AllNvme());
    const auto lines = Lines(f, false);
    EXPECT_TRUE(HasLine(lines, "TRIM: выключен в Windows, накопитель его не поддерживает"));
    EXPECT_TRUE(HasLine(lines, "SMART: накопитель не предсказывает отказа"));
    EXPECT_TRUE(HasLine(lines, "Раздел не выровнен (смещение 31,5 КБ)"));
    EXPECT_EQ(std::count(d.asked.begin(), d.asked.end(), "disk 0 4"), 0);  // no NVMe log asked of SATA
    EXPECT_EQ(std::count(d.asked.begin(), d.asked.end(), "disk 0 5"), 1);
}

TEST(DriveFacts, AlignmentNeedsBothFourKilobytesAndThePhysicalSector) {
    struct Case {
        std::uint64_t offset;
        std::uint32_t physical;
        std::optional<bool> aligned;
    };
    for (const Case& c : {Case{1048576, 4096, true}, Case{2048 * 512, 512, true}, Case{4096, 8192, false},
                          Case{32256, 512, false}, Case{65536 + 512, 512, false}}) {
        FakeDrives d;
        d.SataSsd();
        d.partition = Partition(c.offset);
        d.disks[{0, Query::AccessAlignment}] = Alignment(512, c.physical);
        EXPECT_EQ(ReadDriveFacts(d, L'C').Aligned().value, c.aligned) << c.offset << " / " << c.physical;
    }
    // Without the physical sector only a partition off the 4 KB grid is known to be misaligned.
    FakeDrives d;
    d.SataSsd();
    d.disks.erase({0, Query::AccessAlignment});
    EXPECT_FALSE(ReadDriveFacts(d, L'C').Aligned().Known());
    d.partition = Partition(32256);
    EXPECT_EQ(ReadDriveFacts(d, L'C').Aligned().value, false);
}

TEST(DriveFacts, HardDisk) {
    FakeDrives d;
    d.HardDisk();
    const DriveFacts f = ReadDriveFacts(d, L'C');
    EXPECT_EQ(f.Kind(), DriveKind::Rotating);
    EXPECT_TRUE(HasLine(Lines(f), "Тип: жёсткий диск (Windows видит задержку позиционирования)"));
    // A volume spanning an SSD and a hard disk is on a rotating drive.
    d.extents = Extents({1, 0, 1});
    d.disks[{1, Query::SeekPenalty}] = SeekPenalty(false);
    const DriveFacts spanned = ReadDriveFacts(d, L'C');
    ASSERT_EQ(spanned.disks.size(), 2u);
    EXPECT_EQ(spanned.disks[0].number, 1u);
    EXPECT_EQ(spanned.Kind(), DriveKind::Rotating);
}

TEST(DriveFacts, WornDriveWithMediaErrors) {
    FakeDrives d;
    Health h;
    h.used = 104;  // the drive's rating may be exceeded
    h.spare = 5;
    h.mediaErrors = 17;
    h.kelvin = 0;  // not reported
    d.NvmeSsd(h);
    const auto lines = Lines(ReadDriveFacts(d, L'C'));
    EXPECT_TRUE(HasLine(lines,
                        "Износ: 104 % — расчётный ресурс израсходован, но это ещё не отказ (Windows показывает "
                        "оставшийся срок службы: 0 %)"));
    EXPECT_TRUE(HasLine(lines, "Резерв: 5 % (порог 10 %)"));
    EXPECT_TRUE(HasLine(lines,
                        "Ошибки носителя: 17 — столько раз накопитель не смог восстановить данные: данные уже "
                        "терялись, проверьте важные файлы и копии"));
    EXPECT_TRUE(HasLine(lines, "Записано: 9,5 ГБ; наработка: 1234 ч; температура: неизвестно"));
}

// Each bit of the critical warning, set alone in a health log laid out byte for byte: its own
// meaning and advice, never one verdict for all. The reserved bits are named by the value.
TEST(DriveFacts, EveryCriticalWarningBitSaysWhatItMeans) {
    const std::vector<std::pair<std::uint8_t, std::string>> bits = {
        {0x01, "резерв ниже порога: запасные блоки на исходе — сохраните данные и готовьте замену накопителя"},
        {0x02,
         "температура вне допустимых пределов — проверьте охлаждение; сам накопитель может быть исправен, "
         "предупреждение уходит вместе с перегревом"},
        {0x04,
         "надёжность снижена из-за ошибок носителя или внутренней ошибки — сохраните данные и замените "
         "накопитель"},
        {0x08,
         "носитель переведён в режим только для чтения — записать на него больше нельзя: скопируйте данные и "
         "замените накопитель"},
        {0x10,
         "отказало резервное питание энергозависимой памяти (кэша) — при внезапном отключении питания данные "
         "из кэша могут пропасть: сохраните данные, обратитесь к производителю"},
        {0x20,
         "область постоянной памяти (PMR) только для чтения или ненадёжна — касается только этой области, "
         "которой пользуются особые программы: обратитесь к производителю"},
        {0x40, "неописанные биты (код 64) — уточните у производителя"},
        {0x80, "неописанные биты (код 128) — уточните у производителя"},
    };
    auto warnings = [](std::uint8_t byte) {
        // The log's first byte is the critical warning: everything else as a healthy drive has it.
        Bytes log(512, 0);
        log[0] = byte;
        log[3] = 100;
        log[4] = 10;
        DeviceAnswer a = NvmeHealth({});
        std::copy(log.begin(), log.end(), a.bytes.begin() + 48);
        const Fact<korvane::NvmeHealth> h = ParseNvmeHealth(a);
        EXPECT_EQ(h.value->criticalWarning, byte);
        DriveFacts f;
        DiskFacts disk;
        disk.identity = Fact<DeviceIdentity>::Of(DeviceIdentity{BusType::Nvme, 17, L"", L"X", L""});
        disk.health = h;
        f.disks.push_back(disk);
        std::vector<std::string> out;
        for (const std::string& l : Lines(f))
            if (l.rfind("Критическ", 0) == 0) out.push_back(l);
        return out;
    };
    EXPECT_EQ(warnings(0), std::vector<std::string>{"Критических предупреждений нет"});
    for (const auto& [bit, text] : bits)
        EXPECT_EQ(warnings(bit), std::vector<std::string>{"Критическое предупреждение: " + text}) << int(bit);
    // Two at once: a line each, in the order of the bits.
    EXPECT_EQ(warnings(0x02 | 0x08), (std::vector<std::string>{"Критическое предупреждение: " + bits[1].second,
                                                               "Критическое предупреждение: " + bits[3].second}));
    // The report names them by these properties.
    std::vector<std::string> names;
    for (const CriticalWarningBit& b : kCriticalWarningBits) names.push_back(b.property);
    EXPECT_EQ(names,
              (std::vector<std::string>{"availableSpareBelowThreshold", "temperature", "reliabilityDegraded",
                                        "readOnly", "volatileMemoryBackupFailed", "persistentMemoryRegionReadOnly"}));
}

// "Percentage Used" is the drive's estimate: 100 is no failure, it may go beyond, and 255 stands for
// 255 or more. Windows' remaining life is what is left of 100, never below 0.
TEST(DriveFacts, PercentageUsedBesideWindowsRemainingLife) {
    struct Case {
        std::uint8_t used;
        int remaining;
        const char* line;
    };
    for (const Case& c : {
             Case{0, 100, "Износ: 0 % ресурса по оценке накопителя (Windows показывает оставшийся срок службы: 100 %)"},
             Case{99, 1, "Износ: 99 % ресурса по оценке накопителя (Windows показывает оставшийся срок службы: 1 %)"},
             Case{100, 0,
                  "Износ: 100 % — расчётный ресурс израсходован, но это ещё не отказ (Windows показывает "
                  "оставшийся срок службы: 0 %)"},
             Case{254, 0,
                  "Износ: 254 % — расчётный ресурс израсходован, но это ещё не отказ (Windows показывает "
                  "оставшийся срок службы: 0 %)"},
             Case{255, 0,
                  "Износ: 255 % или больше — расчётный ресурс израсходован, но это ещё не отказ (Windows "
                  "показывает оставшийся срок службы: 0 %)"},
         }) {
        FakeDrives d;
        Health h;
        h.used = c.used;
        d.NvmeSsd(h);
        const DriveFacts f = ReadDriveFacts(d, L'C');
        EXPECT_EQ(RemainingLifePercent(*f.disks[0].health.value), c.remaining) << int(c.used);
        EXPECT_TRUE(HasLine(Lines(f), c.line)) << int(c.used);
    }
}

TEST(DriveFacts, NothingAnswersAsUnderWine) {
    FakeDrives d;
    const DriveFacts f = ReadDriveFacts(d, L'C');
    EXPECT_EQ(f.Kind(), DriveKind::Unknown);
    EXPECT_FALSE(f.AllNvme());
    EXPECT_EQ(Lines(f, std::nullopt),
              (std::vector<std::string>{
                  "Диски тома Windows C: неизвестно (Windows или драйвер не отвечает на этот запрос (код 1))",
                  "TRIM: в Windows неизвестно, поддержка накопителем неизвестна",
                  "Выравнивание раздела: неизвестно (Windows или драйвер не отвечает на этот запрос (код 1))",
                  "Оптимизация дисков Windows по расписанию: не может выполняться: задачи ScheduledDefrag нет",
              }));
    EXPECT_EQ(d.asked, (std::vector<std::string>{"extents C", "partition C", "schedule"}));
}

// Short and lying answers: the fact is unknown, with its reason, and nothing past the returned
// bytes is read (the sanitized build sees any such read: each buffer is exactly its size). An
// answer exactly as long as its last field needs is known.
TEST(DriveFacts, ShortOrLyingAnswersAreUnknown) {
    auto cut = [](DeviceAnswer a, std::size_t n) {
        a.bytes.resize(n);
        return a;
    };
    auto with = [](DeviceAnswer a, std::size_t at, std::uint32_t v) {
        PutU32(a.bytes, at, v);
        return a;
    };
    const DeviceAnswer nvme = NvmeHealth({});
    const DeviceAnswer device = Device(BusType::Sata, "ATA", "X", "1");
    const DeviceAnswer unnamed = Device(BusType::Sata, "", "", "");  // no strings after the fixed part
    struct Case {
        const char* what;
        std::function<Str(const DeviceAnswer&)> parse;  // the reason; empty when known
        DeviceAnswer answer;
        const char* reason;  // empty: known
    };
    auto reason = [](auto parse) {
        return [parse](const DeviceAnswer& a) {
            auto f = parse(a);
            return f.Known() ? Str() : f.reason;
        };
    };
    const std::vector<Case> cases = {
        {"extents: no count", reason(ParseDiskExtents), cut(Extents({0}), 3),
         "ответ короче описанной структуры (3 байт)"},
        {"extents: only the count", reason(ParseDiskExtents), cut(with(Extents({0}), 0, 0), 4),
         "том не лежит ни на одном диске"},
        {"extents: one extent, a byte short", reason(ParseDiskExtents), cut(Extents({0}), 31),
         "ответ не вмещает 1 частей тома"},
        {"extents: exactly one extent", reason(ParseDiskExtents), cut(Extents({0}), 32), ""},
        {"extents: count beyond the answer", reason(ParseDiskExtents), with(Extents({0}), 0, 2),
         "ответ не вмещает 2 частей тома"},
        {"extents: a huge count", reason(ParseDiskExtents), with(Extents({0}), 0, 0xFFFFFFFF),
         "ответ не вмещает 4294967295 частей тома"},
        {"extents: none", reason(ParseDiskExtents), with(Extents({0}), 0, 0), "том не лежит ни на одном диске"},
        {"partition: cut in the offset", reason(ParsePartitionOffset), cut(Partition(1048576), 15),
         "ответ короче описанной структуры (15 байт)"},
        {"partition: exactly to the offset's end", reason(ParsePartitionOffset), cut(Partition(1048576), 16), ""},
        {"partition: the largest offset", reason(ParsePartitionOffset),
         with(with(Partition(0), 8, 0xFFFFFFFF), 12, 0x7FFFFFFF), ""},
        {"partition: negative offset", reason(ParsePartitionOffset), with(Partition(0), 12, 0x80000000),
         "отрицательное смещение раздела"},
        {"device: cut before the bus", reason(ParseDeviceDescriptor), cut(device, 31),
         "ответ короче описанной структуры (31 байт)"},
        {"device: exactly to the bus", reason(ParseDeviceDescriptor), with(cut(unnamed, 32), 4, 32), ""},
        {"device: its own size says shorter", reason(ParseDeviceDescriptor), with(device, 4, 20),
         "устройство описывает ответ короче этого поля"},
        {"device: its own size a byte short of the bus", reason(ParseDeviceDescriptor), with(unnamed, 4, 31),
         "устройство описывает ответ короче этого поля"},
        {"device: its own size exactly to the bus", reason(ParseDeviceDescriptor), with(unnamed, 4, 32), ""},
        {"device: product offset beyond the answer", reason(ParseDeviceDescriptor), with(device, 16, 5000),
         "название устройства за пределами ответа"},
        {"device: string without its end", reason(ParseDeviceDescriptor), cut(device, device.bytes.size() - 1),
         "название устройства за пределами ответа"},
        {"device: string beyond its own size", reason(ParseDeviceDescriptor), with(device, 4, 41),
         "название устройства за пределами ответа"},
        {"seek penalty: no flag", reason(ParseSeekPenalty), cut(SeekPenalty(true), 8),
         "ответ короче описанной структуры (8 байт)"},
        {"seek penalty: exactly to the flag", reason(ParseSeekPenalty), with(cut(SeekPenalty(true), 9), 4, 9), ""},
        {"seek penalty: error", reason(ParseSeekPenalty), Error(50),
         "Windows или драйвер не отвечает на этот запрос (код 50)"},
        {"trim: version 1 without the flag", reason(ParseTrimSupport), with(Trim(true), 4, 8),
         "устройство описывает ответ короче этого поля"},
        {"trim: its own size exactly to the flag", reason(ParseTrimSupport), with(Trim(true), 4, 9), ""},
        {"trim: access denied", reason(ParseTrimSupport), Error(5), "нет доступа к устройству (код 5)"},
        {"alignment: no physical sector", reason(ParseAccessAlignment), cut(Alignment(512, 4096), 23),
         "ответ короче описанной структуры (23 байт)"},
        {"alignment: exactly to the physical sector", reason(ParseAccessAlignment),
         with(cut(Alignment(512, 4096), 24), 4, 24), ""},
        {"alignment: zero sector", reason(ParseAccessAlignment), Alignment(512, 0),
         "размеры сектора не сходятся (512 / 0)"},
        {"alignment: physical below logical", reason(ParseAccessAlignment), Alignment(4096, 512),
         "размеры сектора не сходятся (4096 / 512)"},
        {"nvme: cut inside the log", reason(ParseNvmeHealth), cut(nvme, nvme.bytes.size() - 1),
         "журнал здоровья за пределами ответа"},
        {"nvme: exactly to the log's end", reason(ParseNvmeHealth), nvme, ""},
        {"nvme: data offset beyond the answer", reason(ParseNvmeHealth), with(nvme, 24, 0xFFFFFFF0),
         "журнал здоровья за пределами ответа"},
        {"nvme: data offset inside the header", reason(ParseNvmeHealth), with(nvme, 24, 0),
         "журнал здоровья за пределами ответа"},
        {"nvme: log shorter than documented", reason(ParseNvmeHealth), with(nvme, 28, 511),
         "журнал здоровья короче 512 байт"},
        {"nvme: log exactly as documented", reason(ParseNvmeHealth), with(nvme, 28, 512), ""},
        {"nvme: another log page", reason(ParseNvmeHealth), with(nvme, 16, 1), "ответ не о журнале здоровья NVMe"},
        {"nvme: not the NVMe protocol", reason(ParseNvmeHealth), with(nvme, 8, 2), "ответ не о журнале здоровья NVMe"},
        {"nvme: no descriptor", reason(ParseNvmeHealth), cut(nvme, 47), "ответ короче описанной структуры (47 байт)"},
        {"nvme: the descriptor alone", reason(ParseNvmeHealth), cut(nvme, 48), "журнал здоровья за пределами ответа"},
        {"predict failure: short", reason(ParsePredictFailure), cut(PredictFailure(true), 3),
         "ответ короче описанной структуры (3 байт)"},
        {"predict failure: exactly the verdict", reason(ParsePredictFailure), cut(PredictFailure(true), 4), ""},
        {"an HRESULT, in hex", reason(ParseSeekPenalty), Error(static_cast<long>(0x80070005)),
         "ошибка Windows (код 0x80070005)"},
    };
    for (const Case& c : cases) {
        Bytes exact = c.answer.bytes;  // exactly the returned size
        exact.shrink_to_fit();
        EXPECT_EQ(Narrow(c.parse(DeviceAnswer{c.answer.error, exact})), c.reason) << c.what;
    }
    // The same answers whole are known.
    EXPECT_TRUE(ParseDeviceDescriptor(device).Known());
    EXPECT_TRUE(ParseNvmeHealth(nvme).Known());
}

TEST(DriveFacts, CountersBeyondSixtyFourBitsAreUnknown) {
    DeviceAnswer a = NvmeHealth({});
    a.bytes[48 + 48 + 8] = 1;    // data units written: bit 64
    a.bytes[48 + 128 + 15] = 1;  // power-on hours: bit 120
    const Fact<korvane::NvmeHealth> h = ParseNvmeHealth(a);
    ASSERT_TRUE(h.Known());
    EXPECT_FALSE(h.value->dataWrittenBytes);
    EXPECT_FALSE(h.value->powerOnHours);
    EXPECT_EQ(h.value->mediaErrors, 0u);
}

TEST(DriveFacts, SizesAsTheWindowShowsThem) {
    EXPECT_EQ(Narrow(SizeText(1048576)), "1 МБ");
    EXPECT_EQ(Narrow(SizeText(32256)), "31,5 КБ");
    EXPECT_EQ(Narrow(SizeText(4096)), "4 КБ");
    EXPECT_EQ(Narrow(SizeText(512)), "512 байт");
    EXPECT_EQ(Narrow(SizeText(1000)), "1000 байт");
    EXPECT_EQ(Narrow(SizeText(3ull << 40)), "3 ТБ");
}

}  // namespace
}  // namespace korvane::test
