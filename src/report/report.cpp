#include "report/report.h"

#include "json/json_writer.h"

namespace korvane {

namespace {

const wchar_t* BusKey(const DeviceIdentity& id) {
    switch (id.bus) {
        case BusType::Scsi: return L"scsi";
        case BusType::Atapi: return L"atapi";
        case BusType::Ata: return L"ata";
        case BusType::Ieee1394: return L"1394";
        case BusType::Ssa: return L"ssa";
        case BusType::Fibre: return L"fibre";
        case BusType::Usb: return L"usb";
        case BusType::Raid: return L"raid";
        case BusType::IScsi: return L"iscsi";
        case BusType::Sas: return L"sas";
        case BusType::Sata: return L"sata";
        case BusType::Sd: return L"sd";
        case BusType::Mmc: return L"mmc";
        case BusType::Virtual: return L"virtual";
        case BusType::FileBackedVirtual: return L"fileBackedVirtual";
        case BusType::Spaces: return L"spaces";
        case BusType::Nvme: return L"nvme";
        case BusType::Scm: return L"scm";
        case BusType::Ufs: return L"ufs";
        case BusType::Unknown: break;
    }
    return L"unknown";
}

void Optional(JsonWriter& j, const std::optional<Str>& s) {
    if (s)
        j.String(*s);
    else
        j.Null();
}

// A fact's value, or null with its reason under "unknown".
struct Unknowns {
    std::vector<std::pair<Str, Str>> reasons;
    template <class T, class F> void Put(JsonWriter& j, const Str& key, const Fact<T>& fact, F write) {
        j.Key(key);
        if (fact.Known()) {
            write(*fact.value);
        } else {
            j.Null();
            reasons.emplace_back(key, fact.reason);
        }
    }
    void Write(JsonWriter& j) {
        j.Key(L"unknown").BeginObject();
        for (const auto& r : reasons) j.Key(r.first).String(r.second);
        j.EndObject();
    }
};

void WriteDisk(JsonWriter& j, const DiskFacts& d) {
    Unknowns u;
    j.BeginObject();
    j.Key(L"number").Unsigned(d.number);
    u.Put(j, L"bus", d.identity, [&j](const DeviceIdentity& id) { j.String(BusKey(id)); });
    u.Put(j, L"model", d.identity, [&j](const DeviceIdentity& id) {
        j.String(id.vendor.empty() ? id.product : id.product.empty() ? id.vendor : id.vendor + L" " + id.product);
    });
    u.Put(j, L"firmware", d.identity, [&j](const DeviceIdentity& id) { j.String(id.revision); });
    u.Put(j, L"rotating", d.rotating, [&j](bool v) { j.Bool(v); });
    u.Put(j, L"trimSupported", d.trimSupported, [&j](bool v) { j.Bool(v); });
    u.Put(j, L"logicalSectorBytes", d.sectors, [&j](const SectorSizes& s) { j.Unsigned(s.logical); });
    u.Put(j, L"physicalSectorBytes", d.sectors, [&j](const SectorSizes& s) { j.Unsigned(s.physical); });
    u.Put(j, L"nvmeHealth", d.health, [&j](const NvmeHealth& h) {
        auto counter = [&j](const wchar_t* key, const std::optional<std::uint64_t>& v) {
            j.Key(key);
            if (v)
                j.Unsigned(*v);
            else
                j.Null();
        };
        j.BeginObject();
        // Each bit by its name; the byte itself too, with the reserved bits a newer drive may set.
        j.Key(L"criticalWarning").BeginObject();
        for (const CriticalWarningBit& bit : kCriticalWarningBits)
            j.Key(Utf8ToStr(bit.property)).Bool((h.criticalWarning & bit.mask) != 0);
        j.EndObject();
        j.Key(L"criticalWarningValue").Unsigned(h.criticalWarning);
        j.Key(L"percentageUsed").Unsigned(h.percentageUsed);
        j.Key(L"remainingLifePercent").Unsigned(static_cast<unsigned>(RemainingLifePercent(h)));
        j.Key(L"availableSpare").Unsigned(h.availableSpare);
        j.Key(L"availableSpareThreshold").Unsigned(h.availableSpareThreshold);
        counter(L"mediaErrors", h.mediaErrors);
        counter(L"dataWrittenBytes", h.dataWrittenBytes);
        counter(L"powerOnHours", h.powerOnHours);
        j.Key(L"temperatureCelsius");
        if (h.temperatureCelsius)
            j.Integer(*h.temperatureCelsius);
        else
            j.Null();
        j.EndObject();
    });
    u.Put(j, L"smartFailurePredicted", d.failurePredicted, [&j](bool v) { j.Bool(v); });
    u.Write(j);
    j.EndObject();
}

const wchar_t* ScheduleStateKey(ScheduledOptimisation::State state) {
    switch (state) {
        case ScheduledOptimisation::State::Runs: return L"runs";
        case ScheduledOptimisation::State::CannotRun: return L"cannotRun";
        case ScheduledOptimisation::State::NotOnThisWindows: return L"notOnThisWindows";
        case ScheduledOptimisation::State::Unknown: break;
    }
    return L"unknown";
}

// Whether it runs (null when unknown, with the reason), its state, and what stops it.
void WriteSchedule(JsonWriter& j, const ScheduledOptimisation& s, Unknowns& u) {
    using State = ScheduledOptimisation::State;
    const Fact<bool> runs =
        s.state == State::Unknown ? Fact<bool>::Unknown(s.reason) : Fact<bool>::Of(s.state == State::Runs);
    u.Put(j, L"scheduledOptimisation", runs, [&j](bool v) { j.Bool(v); });
    j.Key(L"scheduledOptimisationState").String(ScheduleStateKey(s.state));
    j.Key(L"scheduledOptimisationBlockedBy").BeginArray();
    for (auto [holds, key] : {std::pair<bool, const wchar_t*>{s.taskDisabled, L"taskDisabled"},
                              {s.taskMissing, L"taskMissing"},
                              {s.serviceDisabled, L"defragServiceDisabled"},
                              {s.serviceMissing, L"defragServiceMissing"}})
        if (holds) j.String(key);
    j.EndArray();
}

const wchar_t* KindKey(DriveKind k) {
    switch (k) {
        case DriveKind::SolidState: return L"ssd";
        case DriveKind::Rotating: return L"hdd";
        case DriveKind::Unknown: break;
    }
    return L"unknown";
}

}  // namespace

Str OptionPropertyName(Option option) { return Utf8ToStr(Info(option).property); }

const char* SourceWord(ValueSource source) {
    switch (source) {
        case ValueSource::Windows: return "windows";
        case ValueSource::Korvane: return "korvane";
        case ValueSource::Changed: return "changed";
        case ValueSource::Unknown: break;
    }
    return "unknown";
}

std::optional<Str> WindowsName(const std::optional<Str>& productName, const std::optional<Str>& build) {
    if (!productName) return std::nullopt;
    const Str ten = L"Windows 10";
    unsigned long number = 0;
    bool digits = build && !build->empty() && build->size() <= 9;
    for (wchar_t c : build.value_or(Str())) {
        digits = digits && c >= L'0' && c <= L'9';
        if (digits) number = number * 10 + static_cast<unsigned long>(c - L'0');
    }
    const bool windows11 = digits && number >= 22000;
    if (windows11 && productName->compare(0, ten.size(), ten) == 0 &&
        (productName->size() == ten.size() || (*productName)[ten.size()] == L' '))
        return L"Windows 11" + productName->substr(ten.size());
    return productName;
}

void WriteSystemDrive(JsonWriter& j, const DriveFacts& f, std::optional<bool> trimInWindows,
                      const ScheduledOptimisation& schedule) {
    Unknowns u;
    j.BeginObject();
    j.Key(L"volume").String(Str(1, f.driveLetter) + L":");
    j.Key(L"kind").String(KindKey(f.Kind()));
    j.Key(L"allNvme").Bool(f.AllNvme());
    j.Key(L"trimInWindows");
    if (trimInWindows)
        j.Bool(*trimInWindows);
    else
        j.Null();
    u.Put(j, L"partitionOffset", f.partitionOffset, [&j](std::uint64_t v) { j.Unsigned(v); });
    u.Put(j, L"aligned", f.Aligned(), [&j](bool v) { j.Bool(v); });
    WriteSchedule(j, schedule, u);
    j.Key(L"disks").BeginArray();
    for (const DiskFacts& d : f.disks) WriteDisk(j, d);
    j.EndArray();
    if (f.disks.empty()) u.reasons.emplace_back(L"disks", f.disksReason);
    u.Write(j);
    j.EndObject();
}

std::string ReportDocument(const ReportData& r) {
    JsonWriter j;
    j.BeginObject();
    j.Key(L"program").String(r.program);
    j.Key(L"generatedAt").String(r.generatedAt);
    j.Key(L"computer");
    Optional(j, r.computer);
    j.Key(L"windows").BeginObject();
    j.Key(L"version");
    Optional(j, r.windowsVersion);
    j.Key(L"build");
    Optional(j, r.windowsBuild);
    j.Key(L"name");
    Optional(j, WindowsName(r.productName, r.windowsBuild));
    j.Key(L"productName");
    Optional(j, r.productName);
    j.Key(L"displayVersion");
    Optional(j, r.displayVersion);
    j.Key(L"installationType");
    Optional(j, r.installationType);
    j.EndObject();

    j.Key(L"systemDrive");
    WriteSystemDrive(j, r.drive, r.trimInWindows, r.schedule);

    j.Key(L"options").BeginObject();
    for (int i = 0; i < kOptionCount; ++i)
        j.Key(OptionPropertyName(static_cast<Option>(i)))
            .Bool(i < static_cast<int>(r.options.size()) && r.options[i] == L'1');
    j.EndObject();
    j.Key(L"sources").BeginObject();
    for (const OptionSource& s : r.sources) j.Key(OptionPropertyName(s.option)).String(Utf8ToStr(SourceWord(s.source)));
    j.EndObject();
    j.Key(L"appliedAt").BeginObject();
    for (const OptionSource& s : r.sources)
        if (!s.appliedAt.empty()) j.Key(OptionPropertyName(s.option)).String(s.appliedAt);
    j.EndObject();

    j.Key(L"originalValues").BeginObject();
    const RecordOutcome outcome = r.record.outcome;
    j.Key(L"recorded").Bool(outcome != RecordOutcome::Missing);
    j.Key(L"damaged").Bool(outcome == RecordOutcome::Damaged);
    j.Key(L"capturedAt");
    if (r.record.record && !r.record.record->capturedAt.empty())
        j.String(r.record.record->capturedAt);
    else
        j.Null();
    j.EndObject();
    j.EndObject();
    return j.Text();
}

}  // namespace korvane
