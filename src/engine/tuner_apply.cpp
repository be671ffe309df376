// What the user asks for, and apply: every option from the plan, with the special actions in
// their places; then the exit steps.
#include "engine/registry.h"
#include "engine/tuner.h"
#include "engine/value_sources.h"

namespace korvane {

bool Tuner::Choose(Option option, bool on) {
    // An option this system cannot change stays as the state reading found it.
    if (plan_.Ticked(option) == on || !state_.Available(option)) return false;
    plan_.ticked.Set(option, on);
    // One only ever turned on, and by apply: asking for it marks nothing.
    if (OnlyTurnedOn(Info(option))) return true;
    if (Info(option).restart) plan_.needsRestart.Add(option);
    // A value that does not exist yet is only marked by apply, which creates it.
    if (state_.ValuePresent(option)) plan_.pendingChanges = true;
    return true;
}

void Tuner::TickAll() {
    for (const OptionInfo& row : kCatalogue) Choose(row.option, true);
}

void Tuner::ClearAll() {
    for (const OptionInfo& row : kCatalogue)
        if (!StaysOn(row)) Choose(row.option, false);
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

void Tuner::Apply() { ApplyOptions(OptionSet::All()); }

void Tuner::ApplyOptions(const OptionSet& only) {
    if (exiting_) return;
    const RecordOutcome record = state_.keptValues.outcome;
    const bool script = record == RecordOutcome::Stored || record == RecordOutcome::Kept;
    // What was written is kept as Korvane's, and the restore script resynced, also when a later
    // write fails.
    std::vector<std::pair<Option, bool>> written;
    auto finish = [&] {
        RememberWritten(platform.registry, written, platform.system.UtcTimeText());
        if (script && SyncRestoreScript() == RestoreFileOutcome::NotWritten)
            state_.restoreFile = RestoreFileOutcome::NotWritten;
    };
    try {
        WriteOptions(only, written);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void Tuner::WriteOptions(const OptionSet& only, std::vector<std::pair<Option, bool>>& written) {
    MarkCreatedValues(only);
    // A stop is honoured only here, between two options: one begun is always written whole.
    for (Option o : kApplyOrder) {
        if (!only.Has(o) || Info(o).kind != OptionKind::Command) continue;
        StopPoint();
        ApplyOption(Info(o), written);
    }
    StopPoint();
    ApplyPageFileRemoval();
    StopPoint();
    ApplyAhci();
    for (Option o : kApplyOrder) {
        if (!only.Has(o) || Info(o).kind == OptionKind::Command || !state_.Writable(o)) continue;
        StopPoint();
        ApplyOption(Info(o), written);
    }

    // Hibernation, system protection and the defragmentation service take effect at once:
    // they are never counted as changes that want a restart.
    changesApplied_ = plan_.needsRestart.Any() || plan_.pageFileRemovalRequested || plan_.ahciRequested;
}

// An option asked on whose value does not exist yet: apply creates it.
bool Tuner::WaitsForApply(const OptionInfo& row) const {
    return !state_.ValuePresent(row.option) && plan_.Ticked(row.option) && state_.Available(row.option);
}

void Tuner::MarkCreatedValues(const OptionSet& only) {
    for (const OptionInfo& row : kCatalogue) {
        if (!only.Has(row.option) || !WaitsForApply(row)) continue;
        plan_.pendingChanges = true;
        state_.valuesPresent.Add(row.option);
    }
}

void Tuner::ApplyOption(const OptionInfo& row, std::vector<std::pair<Option, bool>>& written) {
    const bool on = plan_.Ticked(row.option);
    if (!BeforeApplying(row, on)) return;
    const Setting& setting = on ? row.ticked : row.cleared;
    auto run = [this](const wchar_t* command) {
        if (const ProcessApi::Started c = command ? RunHiddenCommand(command) : 0) applyCommands_.push_back(c);
    };
    run(setting.before);
    if (row.kind == OptionKind::RegistryValue) {
        RegistryKey reg(platform.registry);
        reg.OpenKey(row.key, true);
        if (row.type == ValueType::String)
            reg.WriteString(row.value, setting.text);
        else
            reg.WriteInteger(row.value, setting.number);
        AfterWriting(row, on, reg);
        reg.CloseKey();
    }
    run(setting.after);
    AfterApplying(row, on);
    written.emplace_back(row.option, on);
}

void Tuner::ApplyPageFileRemoval() {
    if (state_.pageFile != PageFileState::Present || !plan_.pageFileRemovalRequested) return;
    if (state_.pageFileRoute == PageFileRoute::None) return;
    automaticManagementOff_ = RunPageFileStep(PageFileStep::AutomaticManagementOff);
    RegistryKey reg(platform.registry);
    reg.OpenKey(keys::MemoryManagement, true);
    reg.WriteInteger(L"ClearPageFileAtShutdown", 0);
    // As if the user had asked it on: a change is marked when it was off. Then it is fixed.
    for (const OptionInfo& row : kCatalogue)
        if (row.available == Availability::PageFilePresent) Choose(row.option, true);
    reg.CloseKey();
    state_.pageFile = PageFileState::RemovalApplied;
}

bool Tuner::RunExitSteps() {
    if (exiting_) return false;
    exiting_ = true;
    if (startSysMainOnExit_) RunHiddenCommand(commands::StartSysMain);
    PageFileExitStep();
    return true;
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
    reg.OpenKey(keys::Msahci, true);
    reg.WriteInteger(L"Start", 0);
    reg.CloseKey();
}

void Tuner::EnableStorahciDriver() {
    RegistryKey reg(platform.registry);
    reg.OpenKey(keys::Storahci, true);
    reg.WriteInteger(L"ErrorControl", 0);
    reg.CloseKey();
    reg.OpenKey(keys::StorahciStartOverride, true);
    reg.WriteInteger(L"0", 0);
    reg.CloseKey();
}

}  // namespace korvane
