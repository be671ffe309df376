// What the user asks for, and apply: every option from the plan, with the special actions in
// their places.
#include "engine/registry.h"
#include "engine/tuner.h"

namespace korvane {

bool Tuner::Choose(Option option, bool on) {
    // An option this system cannot change stays as the state reading found it.
    if (plan_.Ticked(option) == on || !state_.Available(option)) return false;
    plan_.ticked.Set(option, on);
    // TRIM is only ever turned on, and by apply: asking for it marks nothing.
    if (option == Option::Trim) return true;
    if (Info(option).restart) plan_.touched.Add(option);
    // A value that does not exist yet is only marked by apply, which creates it.
    if (state_.ValuePresent(option)) plan_.pendingChanges = true;
    return true;
}

void Tuner::TickAll() {
    for (Option o :
         {Option::Superfetch, Option::Prefetcher, Option::Trim, Option::PagingExecutive, Option::SystemCache,
          Option::LayoutIni, Option::BootDefrag, Option::Hibernation, Option::ShortNames, Option::NtfsMemory})
        Choose(o, true);
    for (Option o : {Option::Indexing, Option::DefragService, Option::SystemRestore, Option::ClearPageFile})
        if (state_.Available(o)) Choose(o, true);
}

void Tuner::ClearAll() {
    for (Option o :
         {Option::Superfetch, Option::Prefetcher, Option::PagingExecutive, Option::SystemCache, Option::LayoutIni,
          Option::BootDefrag, Option::Hibernation, Option::ShortNames, Option::NtfsMemory})
        Choose(o, false);
    for (Option o : {Option::Indexing, Option::DefragService})
        if (state_.Available(o)) Choose(o, false);
    // TRIM found on stays on: clearing it would switch nothing off anyway.
    if (!state_.trimOn) Choose(Option::Trim, false);
    for (Option o : {Option::SystemRestore, Option::ClearPageFile})
        if (state_.Available(o)) Choose(o, false);
}

bool Tuner::PageFileRemovalOffered() const {
    // Without a route the removal could not happen: it is not offered.
    return state_.pageFile == PageFileState::Present && state_.pageFileRoute != PageFileRoute::None &&
           !plan_.pageFileRemovalRequested;
}

bool Tuner::AhciOffered() const { return state_.ahci == AhciState::Offered && !plan_.ahciRequested; }

// A request cannot be withdrawn; it takes effect with the next apply.
bool Tuner::RequestPageFileRemoval() {
    if (!PageFileRemovalOffered()) return false;
    plan_.pageFileRemovalRequested = true;
    plan_.pendingChanges = true;
    return true;
}

bool Tuner::RequestAhci() {
    if (!AhciOffered()) return false;
    plan_.ahciRequested = true;
    plan_.pendingChanges = true;
    return true;
}

void Tuner::ChangesConfirmed() { plan_.pendingChanges = false; }

void Tuner::Apply() {
    if (exiting_) return;
    const RecordOutcome record = state_.keptValues.outcome;
    const bool script = record == RecordOutcome::Stored || record == RecordOutcome::Kept;
    auto resync = [&] {
        if (script && SyncRestoreScript() == RestoreFileOutcome::NotWritten)
            state_.restoreFile = RestoreFileOutcome::NotWritten;
    };
    try {
        ApplyOptions();
    } catch (...) {
        resync();
        throw;
    }
    resync();
}

void Tuner::ApplyOptions() {
    auto ticked = [this](Option o) { return plan_.Ticked(o); };
    // A ticked option whose value does not exist yet creates it now.
    const bool layoutNew = !state_.autoLayoutValuePresent && ticked(Option::LayoutIni);
    const bool restoreNew =
        !state_.disableSRValuePresent && ticked(Option::SystemRestore) && state_.Available(Option::SystemRestore);
    const bool bootNew = !state_.bootOptimizeValuePresent && ticked(Option::BootDefrag);
    if (layoutNew || restoreNew || bootNew) plan_.pendingChanges = true;
    if (layoutNew) state_.autoLayoutValuePresent = true;
    if (restoreNew) state_.disableSRValuePresent = true;
    if (bootNew) state_.bootOptimizeValuePresent = true;

    // Layout.ini lives in the Windows directory's Prefetch folder, wherever Windows is.
    // Without a Windows directory there is no file to delete: a bare \Prefetch path would hit the current drive.
    const Str win = WindowsDirectory();
    const Str layoutIni = win.empty() ? Str() : win + L"\\Prefetch\\Layout.ini";

    if (!state_.trimOn && ticked(Option::Trim)) {
        RunHiddenCommand(commands::TrimOn);
        state_.trimOn = true;
        plan_.touched.Add(Option::Trim);
        plan_.pendingChanges = true;
    }
    RunHiddenCommand(ticked(Option::Hibernation) ? commands::HibernationOff : commands::HibernationOn);

    auto writeOption = [&](Option o) {
        const OptionInfo& row = Info(o);
        RegistryKey reg(platform.registry);
        reg.OpenKey(row.key, true);
        if (row.kind == ValueKind::String)
            reg.WriteString(row.value, ticked(o) ? row.tickedText : row.clearedText);
        else
            reg.WriteInteger(row.value, ticked(o) ? row.applyTicked : row.applyCleared);
        reg.CloseKey();
    };

    ApplyPageFileRemoval();
    ApplyAhci();
    if (state_.Available(Option::Indexing)) writeOption(Option::Indexing);
    if (state_.autoLayoutValuePresent) {
        if (ticked(Option::LayoutIni)) {
            if (!layoutIni.empty()) platform.files.DeleteFile(layoutIni);
            const OptionInfo& row = Info(Option::LayoutIni);
            RegistryKey reg(platform.registry);
            reg.OpenKey(row.key, true);
            reg.WriteInteger(row.value, row.applyTicked);
            reg.DeleteValue(L"LayoutFilePath");
            reg.CloseKey();
        } else {
            writeOption(Option::LayoutIni);
        }
    }
    if (state_.bootOptimizeValuePresent) writeOption(Option::BootDefrag);
    writeOption(Option::SystemCache);
    writeOption(Option::PagingExecutive);
    // The service follows the Superfetch value; stopped now, or started again when the program ends.
    if (ticked(Option::Superfetch)) {
        RunHiddenCommand(commands::StopSysMain);
        writeOption(Option::Superfetch);
        RunHiddenCommand(commands::DisableSysMain);
        startSysMainOnExit_ = false;
    } else {
        RunHiddenCommand(commands::AutoSysMain);
        writeOption(Option::Superfetch);
        startSysMainOnExit_ = true;
    }
    writeOption(Option::Prefetcher);
    if (!state_.isServer && state_.disableSRValuePresent) writeOption(Option::SystemRestore);
    writeOption(Option::ShortNames);
    writeOption(Option::NtfsMemory);
    if (state_.Available(Option::DefragService)) {
        if (ticked(Option::DefragService)) {
            RunHiddenCommand(commands::StopDefrag);
            RunHiddenCommand(commands::DisableDefrag);
            state_.defragScheduleOffered = false;
        } else {
            RunHiddenCommand(commands::DemandDefrag);
            state_.defragScheduleOffered = true;
        }
    }
    if (state_.Available(Option::ClearPageFile)) writeOption(Option::ClearPageFile);

    // Hibernation, system protection and the defragmentation service take effect at once:
    // they are never counted as changes that want a restart.
    changesApplied_ = plan_.touched.Any() || plan_.pageFileRemovalRequested || plan_.ahciRequested;
}

void Tuner::ApplyPageFileRemoval() {
    if (state_.pageFile != PageFileState::Present || !plan_.pageFileRemovalRequested) return;
    if (state_.pageFileRoute == PageFileRoute::None) return;
    automaticManagementOff_ = RunPageFileStep(PageFileStep::AutomaticManagementOff);
    RegistryKey reg(platform.registry);
    reg.OpenKey(keys::MemoryManagement, true);
    reg.WriteInteger(L"ClearPageFileAtShutdown", 0);
    // As if the user had ticked it: a change is marked when it was clear. Then it is fixed.
    Choose(Option::ClearPageFile, true);
    reg.CloseKey();
    state_.pageFile = PageFileState::RemovalApplied;
}

void Tuner::PageFileExitStep() {
    if (state_.pageFile != PageFileState::RemovalApplied || !plan_.pageFileRemovalRequested) return;
    // Deleting the settings while automatic management is still being turned off deletes nothing
    // (its first run can take seconds): that command ends first, within a bound.
    if (automaticManagementOff_) platform.processes.WaitFor(automaticManagementOff_, kPageFileCommandWaitMs);
    RunPageFileStep(PageFileStep::DeleteSettings);
}

ProcessApi::Started Tuner::RunPageFileStep(PageFileStep step) {
    if (auto c = PageFileCommand(state_.pageFileRoute, step, platform.system.SystemDirectory()))
        return platform.processes.StartHidden(c->application, c->commandLine, c->directory);
    return 0;
}

void Tuner::ApplyAhci() {
    if (state_.ahci != AhciState::Offered || !plan_.ahciRequested) return;
    // Windows 7 has the msahci driver; later versions have storahci.
    if (state_.windowsVersion == L"6.1") {
        EnableMsahciDriver();
        state_.ahci = AhciState::NotOffered;
    }
    if (state_.ahci == AhciState::Offered && CompareOrdinal(state_.windowsVersion, L"6.1") > 0) {
        EnableStorahciDriver();
        state_.ahci = AhciState::NotOffered;
    }
}

void Tuner::EnableMsahciDriver() {
    RegistryKey reg(platform.registry);
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\services\\msahci", true);
    reg.WriteInteger(L"Start", 0);
    reg.CloseKey();
}

void Tuner::EnableStorahciDriver() {
    RegistryKey reg(platform.registry);
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\Services\\storahci", true);
    reg.WriteInteger(L"ErrorControl", 0);
    reg.CloseKey();
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\Services\\storahci\\StartOverride", true);
    reg.WriteInteger(L"0", 0);
    reg.CloseKey();
}

}  // namespace korvane
