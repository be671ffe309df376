// The start-up gates, the restore script kept in step, the hidden commands, the stop points and the
// restart.
#include "engine/tuner.h"

#include <algorithm>

#include "engine/registry.h"
#include "korvane_version.h"

namespace korvane {

const wchar_t* const kVersion = KORVANE_VERSION_WIDE;
const wchar_t* const kAuthorPage = KORVANE_AUTHOR_PAGE;

namespace {
constexpr unsigned kEwxRebootForce = 6;  // EWX_REBOOT | EWX_FORCE
}  // namespace

const wchar_t* const kInstanceMutexName = L"KorvaneOneInstance32.Default";

Tuner::Tuner(Platform& platform, BuildInfo build) : platform(platform), build(build) {}

Tuner::~Tuner() = default;

Str Tuner::WindowsDirectory() {
    Str dir = platform.system.WindowsDirectory();
    if (dir.size() > 260) dir.resize(260);
    return dir;
}

ProcessApi::Started Tuner::RunHiddenCommand(const Str& parameters) {
    Str sys = platform.system.SystemDirectory();
    if (sys.empty()) return 0;
    const HiddenCommand c = InterpreterCommand(sys, parameters);
    return platform.processes.StartHidden(c.application, c.commandLine, c.directory);
}

Tuner::Gate Tuner::PassGates(bool probeDirectory) {
    if (build.is32 && platform.system.IsWow64()) return Gate::Wow64;
    // One name for every copy, whatever its file is called: two copies at once could both take the
    // first record of the original values.
    if (platform.system.CreateInstanceMutex(kInstanceMutexName) == MutexOutcome::TimedOut) return Gate::AnotherInstance;
    if (probeDirectory && !WritableDirectoryGate()) return Gate::DirectoryNotWritable;

    RegistryKey reg(platform.registry);
    reg.OpenKeyReadOnly(keys::CurrentVersion);
    state_.windowsVersion = reg.ReadString(L"CurrentVersion");
    reg.CloseKey();
    if (CompareOrdinal(state_.windowsVersion, L"6.1") < 0) return Gate::OldWindows;
    reg.OpenKeyReadOnly(keys::CurrentVersion);
    const Str type = reg.ReadString(L"InstallationType");
    reg.CloseKey();
    state_.isServer = type == L"Server" || type == L"server";
    return Gate::Passed;
}

bool Tuner::WritableDirectoryGate() {
    Str cwd = platform.system.CurrentDirectory();
    Str probe = cwd.empty() ? Str() : cwd.substr(0, 1);
    FileApi& files = platform.files;
    if (files.CreateNewEmptyFile(probe)) return files.DeleteFile(probe), true;
    // A file of the probe's name is the user's: leave it as it is and probe under another one-letter name.
    if (!files.FileExists(probe)) return false;
    for (wchar_t c = L'A'; c <= L'Z'; ++c) {
        Str other(1, c);
        if (other == probe || files.PathExists(other)) continue;
        if (files.CreateNewEmptyFile(other)) return files.DeleteFile(other), true;
        return false;
    }
    return false;
}

std::vector<OptionSource> Tuner::Sources() {
    return ReadSources(platform.registry, ReadOriginalValues(platform.registry));
}

std::vector<Option> Tuner::RestartStillNeeded() { return RestartPending(Sources(), platform.system.LastStartUtc()); }

RestoreTarget Tuner::ThisComputer() { return {platform.system.ComputerName().value_or(Str()), state_.isServer, {}}; }

void Tuner::KeepOriginalValues() {
    state_.keptValues = korvane::KeepOriginalValues(platform.registry, platform.system.LocalTimeText());
    SyncRestoreScriptWithRecord();
}

void Tuner::RewriteRestoreScript() {
    state_.keptValues = ReadOriginalValues(platform.registry);
    SyncRestoreScriptWithRecord();
}

void Tuner::SyncRestoreScriptWithRecord() {
    const RecordOutcome outcome = state_.keptValues.outcome;
    const Str name = RestoreFileName(ThisComputer().computerName);
    if (outcome != RecordOutcome::Stored && outcome != RecordOutcome::Kept) {
        // Without a record no script can be written: a file under its name is nobody's way back,
        // and the user is told so rather than left to trust it.
        if (platform.files.FileExists(name)) {
            state_.restoreFileName = name;
            state_.restoreFile = RestoreFileOutcome::NotWritten;
            state_.restoreFileProblem = messages::kNoRecordForScript;
        }
        return;
    }
    state_.restoreFileName = name;
    state_.restoreFile = SyncRestoreScript();
}

RestoreFileOutcome Tuner::SyncRestoreScript() {
    RestoreTarget target = ThisComputer();
    const OriginalRecord& record = *state_.keptValues.record;
    target.keysGone = KeysGone(platform.registry, RestoreSteps(record, target.server));
    return SyncRestoreFile(platform.files, record, target, &state_.restoreFileProblem);
}

bool Tuner::RestartWanted() const {
    if (givenBackNeedingRestart_.Any()) return true;
    if (!changesApplied_) return false;
    for (const OptionInfo& row : kCatalogue) {
        if (!row.restart || !plan_.needsRestart.Has(row.option)) continue;
        // A value that still does not exist was not written.
        if (!state_.ValuePresent(row.option)) continue;
        return true;
    }
    return plan_.pageFileRemovalRequested || plan_.ahciRequested;
}

bool Tuner::ApplyCommandsRunning() {
    auto ended = [this](ProcessApi::Started c) { return platform.processes.ExitCode(c).has_value(); };
    applyCommands_.erase(std::remove_if(applyCommands_.begin(), applyCommands_.end(), ended), applyCommands_.end());
    return !applyCommands_.empty();
}

bool Tuner::WaitForCommands(unsigned timeoutMs) {
    if (platform.processes.WaitForStarted(timeoutMs)) return true;
    StopPoint();  // the wait ended early for a stop, not for the time
    return false;
}

void Tuner::StopPoint() {
    if (platform.system.StopRequested()) throw Stopped();
}

void Tuner::RestartWindows() { platform.system.ExitWindowsPrivileged(kEwxRebootForce); }

}  // namespace korvane
