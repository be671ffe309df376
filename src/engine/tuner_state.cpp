// Reading the real state at start: the command options, the special actions' detection, the
// defaults of missing values, the services, and every option's value.
#include "engine/registry.h"
#include "engine/tuner.h"

namespace korvane {

namespace {
const wchar_t* const kControllerClass =
    L"SYSTEM\\ControlSet001\\Control\\Class\\{4D36E96A-E325-11CE-BFC1-08002BE10318}";
const wchar_t* const kIdeSections[] = {
    L"atapi_Inst",  L"atapi_Inst_Server", L"pciide_Inst",       L"atapi_inst",  L"atapi_inst_server",
    L"pciide_inst", L"Atapi_Inst",        L"Atapi_Inst_Server", L"Pciide_Inst", L"PciIde_Inst",
};

bool IsStandardIdeSection(const Str& section) {
    for (const wchar_t* s : kIdeSections)
        if (section == s) return true;
    return false;
}
}  // namespace

void Tuner::ReadState() { ReadOptions(true); }

void Tuner::CheckState() {
    // Afresh, keeping only what the gates found: this may follow an apply.
    SystemState fresh;
    fresh.windowsVersion = state_.windowsVersion;
    fresh.isServer = state_.isServer;
    fresh.keptValues = state_.keptValues;
    fresh.restoreFileName = state_.restoreFileName;
    fresh.restoreFile = state_.restoreFile;
    state_ = std::move(fresh);
    plan_ = Plan{};
    trimQueryStarted_ = false;
    trimQuery_.reset();
    ReadOptions(false);
}

void Tuner::ReadOptions(bool writes) {
    for (Option o : kReadOrder)
        if (Info(o).kind == OptionKind::Command) ReadCommandOption(Info(o));
    DetectAhci();
    DetectPageFile();
    // Values Windows may lack get their defaults written, so that every option reads a value (a
    // check writes nothing and judges a missing value by the one Windows uses then).
    if (writes)
        for (const OptionInfo& row : kCatalogue)
            if (row.missing == WhenMissing::CreatedAtStart) WriteMissingDefault(row);
    if (writes) DetectPageFileFinish();
    for (const OptionInfo& row : kCatalogue)
        if (row.available == Availability::ServicePresent) ReadServicePresence(row);
    for (Option o : kReadOrder)
        if (Info(o).kind != OptionKind::Command) ReadValueOption(Info(o), writes);

    // What the reading found is no change of the user's.
    plan_.needsRestart.Clear();
    plan_.pageFileRemovalRequested = plan_.ahciRequested = false;
    plan_.pendingChanges = false;
}

void Tuner::ReadCommandOption(const OptionInfo& row) {
    if (ReadByHook(row)) return;
    // The file in the root of the Windows drive, hidden and system files included.
    const Str win = WindowsDirectory();
    std::optional<Str> found =
        win.empty() ? std::nullopt : platform.files.FindFirstName(win.substr(0, 1) + L":\\" + row.tickedWithout);
    plan_.ticked.Set(row.option, !(found && *found == row.tickedWithout));
}

void Tuner::WriteMissingDefault(const OptionInfo& row) {
    RegistryKey reg(platform.registry);
    reg.OpenKey(row.key, true);
    if (!reg.ValueExists(row.value)) reg.WriteInteger(row.value, row.missingDefault);
}

// Presence is read without creating anything: a missing key is a missing service.
void Tuner::ReadServicePresence(const OptionInfo& row) {
    RegistryKey reg(platform.registry);
    reg.OpenKeyReadOnly(row.key);
    if (!reg.ValueExists(row.value)) state_.servicesMissing.Add(row.option);
    reg.CloseKey();
    if (!row.presentWith) return;
    reg.OpenKeyReadOnly(row.key);
    if (!reg.ValueExists(row.presentWith)) state_.servicesMissing.Add(row.option);
}

std::int32_t Tuner::ReadNumber(const OptionInfo& row, bool writes) {
    RegistryKey reg(platform.registry);
    reg.OpenKeyReadOnly(row.key);
    if (!writes && row.missing == WhenMissing::CreatedAtStart && !reg.ValueExists(row.value)) return row.missingDefault;
    return reg.ReadInteger(row.value);
}

void Tuner::ReadValueOption(const OptionInfo& row, bool writes) {
    const Option o = row.option;
    // A missing service or a server: the option shows as in force. Without a page file its value
    // is still read: the start-up has fixed it.
    if (!state_.Available(o) && row.available != Availability::PageFilePresent) {
        plan_.ticked.Add(o);
    } else if (row.missing == WhenMissing::CreatedByApply) {
        // A missing value leaves the option off.
        RegistryKey reg(platform.registry);
        reg.OpenKeyReadOnly(row.key);
        plan_.ticked.Set(o, false);
        state_.valuesPresent.Set(o, reg.ValueExists(row.value));
        if (state_.valuesPresent.Has(o))
            plan_.ticked.Set(o, row.type == ValueType::String ? reg.ReadString(row.value) == row.tickedText
                                                              : reg.ReadInteger(row.value) == row.tickedWhen);
    } else {
        plan_.ticked.Set(o, ReadNumber(row, writes) == row.tickedWhen);
    }
    AfterReading(row, writes);
}

void Tuner::DetectAhci() {
    RegistryKey reg(platform.registry);
    reg.OpenKey(kControllerClass, false);
    reg.GetKeyNames(state_.controllerKeys);
    reg.CloseKey();
    const std::vector<Str>& names = state_.controllerKeys;
    for (size_t i = 0; i < names.size(); ++i) {
        reg.OpenKeyReadOnly(Str(kControllerClass) + L"\\" + names[i]);
        if (reg.ValueExists(L"InfSection") && !IsStandardIdeSection(reg.ReadString(L"InfSection")))
            state_.ahci = AhciState::AlreadyInUse;
        reg.CloseKey();
    }
    Str first = names.empty() ? Str() : names[0];
    if (first == L"Properties" || first == L"Configuration" || first.empty()) state_.ahci = AhciState::NotOffered;
}

void Tuner::DetectPageFile() {
    RegistryKey reg(platform.registry);
    reg.OpenKeyReadOnly(Str(L"\\") + keys::MemoryManagement);
    std::vector<Str> list = reg.ReadStringList(L"PagingFiles");
    // No list at all is no page file, the same as an empty first entry.
    if (list.empty() || list[0].empty()) state_.pageFile = PageFileState::Absent;
    reg.CloseKey();
    state_.pageFileRoute = ChoosePageFileRoute(platform.files, platform.system.SystemDirectory());
}

void Tuner::DetectPageFileFinish() {
    if (state_.pageFile != PageFileState::Absent) return;
    RegistryKey reg(platform.registry);
    reg.OpenKey(keys::MemoryManagement, true);
    reg.WriteInteger(L"ClearPageFileAtShutdown", 0);
    reg.CloseKey();
}

}  // namespace korvane
