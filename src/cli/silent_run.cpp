#include "cli/silent_run.h"
#include "cli/drive_log.h"
#include "cli/log_texts.h"

#include "cli/logging_platform.h"
#include "engine/drive_facts.h"
#include "engine/hidden_command.h"
#include "engine/iso_time.h"
#include "engine/path_form.h"
#include "engine/registry.h"
#include "engine/snapshot_file.h"
#include "engine/tuner.h"
#include "report/report.h"

namespace korvane {

namespace {

// A gate's refusal: its own exit code and line.
ExitCode Refused(Tuner::Gate gate, const Tuner& tuner, StepLog& log) {
    switch (gate) {
        case Tuner::Gate::Wow64: log.Failure(logtext::kWow64); return ExitCode::UnsupportedPlatform;
        case Tuner::Gate::OldWindows:
            log.Failure(Fill(logtext::kOldWindows, {tuner.state().windowsVersion}));
            return ExitCode::UnsupportedPlatform;
        case Tuner::Gate::AnotherInstance: log.Failure(logtext::kAnotherInstance); return ExitCode::AnotherInstance;
        case Tuner::Gate::DirectoryNotWritable:
            log.Failure(logtext::kDirectoryNotWritable);
            return ExitCode::DirectoryNotWritable;
        case Tuner::Gate::Passed: break;
    }
    return ExitCode::Success;
}

Str RestoreFileLine(const SystemState& s) {
    switch (s.keptValues.outcome) {
        case RecordOutcome::Damaged: return logtext::kRecordDamagedKept;
        case RecordOutcome::NotStored: return logtext::kRecordNotStored;
        default: break;
    }
    const Str record = s.keptValues.outcome == RecordOutcome::Stored ? logtext::kRecordStored : logtext::kRecordKept;
    const Str file = L"\"" + s.restoreFileName + L"\"";
    switch (s.restoreFile) {
        case RestoreFileOutcome::Written: return record + Fill(logtext::kScriptWritten, {file});
        case RestoreFileOutcome::Rewritten: return record + Fill(logtext::kScriptRewritten, {file});
        case RestoreFileOutcome::Unchanged: return record + Fill(logtext::kScriptUnchanged, {file});
        default: return record + L".";
    }
}

const wchar_t* const kRecordPlace = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane";

// An apply without the record would change what nothing can give back: refused before any write
// or command, with what the administrator can do.
bool WayBackKept(const SystemState& s, StepLog& log) {
    switch (s.keptValues.outcome) {
        case RecordOutcome::Damaged: log.Failure(Fill(logtext::kApplyRecordDamaged, {kRecordPlace})); return false;
        case RecordOutcome::NotStored: log.Failure(Fill(logtext::kApplyRecordNotStored, {kRecordPlace})); return false;
        default: return true;
    }
}

// A file under the script's name that could not be made this PC's script: whatever it holds is
// nobody's way back. The record is, so the exit code stays that of the action.
void LogRestoreFileProblem(const SystemState& s, StepLog& log) {
    if (s.restoreFileName.empty() || s.restoreFile != RestoreFileOutcome::NotWritten) return;
    Str reason = s.restoreFileProblem;
    while (!reason.empty() && reason.back() == L'.') reason.pop_back();
    log.Failure(Fill(logtext::kScriptProblem, {s.restoreFileName, reason}));
}

// Runs one of the engine's steps that may fail; false when it did, with the reason logged.
template <class F> bool Try(StepLog& log, F&& work) {
    try {
        work();
        return true;
    } catch (const Exception& e) {
        log.Failure(e.Message());
    } catch (const std::bad_alloc&) {
        log.Failure(logtext::kOutOfMemory);
    }
    return false;
}

// The option's caption as the log names it.
Str Caption(Option o) {
    Str c = Info(o).caption;
    while (!c.empty() && c.back() == L' ') c.pop_back();
    return L"«" + c + L"»";
}

void LogDifferences(const std::vector<Tuner::Difference>& differences, StepLog& log, bool failure) {
    for (const Tuner::Difference& d : differences) {
        const Str line = Fill(logtext::kDifference, {Caption(d.option), d.wanted ? L"1" : L"0", d.found ? L"1" : L"0"});
        if (failure)
            log.Failure(logtext::kNotInForce + line);
        else
            log.Step(logtext::kDiffers + line);
    }
}

// Who set each option's value in force, as the log says it; a note of when Korvane wrote it that
// is no time is named, and no time is given.
void LogSources(Tuner& tuner, StepLog& log) {
    for (const OptionSource& s : tuner.Sources()) {
        const Str caption = Caption(s.option);
        if (s.badWrittenAt) {
            Str note = *s.badWrittenAt;
            if (note.size() > 64) note = note.substr(0, 64) + L"...";
            log.Step(Fill(logtext::kWrittenAtNotUtc, {caption, note}));
        }
        const bool dated = !s.appliedAt.empty();
        switch (s.source) {
            case ValueSource::Windows: log.Step(Fill(logtext::kSourceWindows, {caption})); break;
            case ValueSource::Korvane:
                log.Step(dated ? Fill(logtext::kSourceKorvane, {caption, s.appliedAt})
                               : Fill(logtext::kSourceKorvaneUndated, {caption}));
                break;
            case ValueSource::Changed:
                log.Step(dated ? Fill(logtext::kSourceChangedSince, {caption, s.appliedAt})
                               : Fill(logtext::kSourceChanged, {caption}));
                break;
            case ValueSource::Unknown: log.Step(Fill(logtext::kSourceUnknown, {caption})); break;
        }
    }
}

// A device or a volume is no file: refused before anything opens it (a serial port's read never ends).
bool RefusedAsDevice(const CommandLine& command, StepLog& log) {
    const std::optional<Str> device = DevicePathRefusal(command.file);
    if (device) log.Failure(Fill(logtext::kFileRefused, {command.file, *device}));
    return device.has_value();
}

// FILE of /apply or /verify: its fourteen positions, or the exit code that says why not.
ExitCode ReadFile(const Tuner& tuner, const CommandLine& command, StepLog& log, Bytes* bytes) {
    FileApi& files = tuner.platform.files;
    Str reason;
    if (RefusedAsDevice(command, log)) return ExitCode::FileUnreadable;
    if (!files.FileExists(command.file)) {
        log.Failure(Fill(logtext::kFileMissing, {command.file}));
        return ExitCode::FileUnreadable;
    }
    if (!files.ReadAll(command.file, kSnapshotFileMaxBytes + 1, bytes, &reason)) {
        log.Failure(Fill(logtext::kFileUnreadable, {command.file, reason}));
        return ExitCode::FileUnreadable;
    }
    if (!tuner.SnapshotIn(*bytes)) {
        log.Failure(Fill(logtext::kFileDamaged, {command.file}));
        return ExitCode::FileDamaged;
    }
    return ExitCode::Success;
}

ExitCode Save(Tuner& tuner, const CommandLine& command, StepLog& log) {
    if (RefusedAsDevice(command, log)) return ExitCode::FileUnreadable;
    Str reason;
    if (!tuner.platform.files.WriteAll(command.file, tuner.SnapshotFileContent(), &reason)) {
        log.Failure(Fill(logtext::kFileNotWritten, {command.file, reason}));
        return ExitCode::FileUnreadable;
    }
    log.Step(Fill(logtext::kSaved, {command.file}));
    return ExitCode::Success;
}

ExitCode Apply(Tuner& tuner, const LoggingProcesses& processes, const CommandLine& command, StepLog& log) {
    Bytes bytes;
    if (ExitCode code = ReadFile(tuner, command, log, &bytes); code != ExitCode::Success) return code;
    const Str wanted = *tuner.SnapshotIn(bytes);
    tuner.LoadSnapshotFile(bytes);
    log.Step(Fill(logtext::kLoaded, {command.file, tuner.TickedStates()}));
    if (!Try(log, [&] { tuner.Apply(); })) return ExitCode::Failed;
    log.Step(logtext::kApplied);
    tuner.RunExitSteps();
    const bool restart = tuner.RestartWanted();
    // What failed is reported after the rest is done: every command, then a fresh reading.
    bool ok = CommandsSucceeded(tuner, processes, log);
    std::vector<Tuner::Difference> differences;
    if (!Try(log, [&] { tuner.CheckState(); })) return ExitCode::Failed;
    differences = tuner.Compare(wanted);
    LogDifferences(differences, log, true);
    if (!ok || !differences.empty()) return ExitCode::Failed;
    log.Step(restart ? logtext::kRestartNeeded : logtext::kNoRestartNeeded);
    return restart ? ExitCode::RestartRequired : ExitCode::Success;
}

// Reads only: no default, no record, no restore script, no command but the TRIM query.
ExitCode Verify(Tuner& tuner, const CommandLine& command, StepLog& log, const DriveFacts& facts) {
    Bytes bytes;
    if (ExitCode code = ReadFile(tuner, command, log, &bytes); code != ExitCode::Success) return code;
    const Str wanted = *tuner.SnapshotIn(bytes);
    if (!Try(log, [&] { tuner.CheckState(); })) return ExitCode::Failed;
    LogDriveFacts(facts, tuner.state(), log);
    log.Step(Fill(logtext::kSystemAndFile, {tuner.TickedStates(), wanted}));
    LogSources(tuner, log);
    const std::vector<Tuner::Difference> differences = tuner.Compare(wanted);
    LogDifferences(differences, log, false);
    log.Step(differences.empty() ? logtext::kSystemMatches : logtext::kSystemDiffers);
    return differences.empty() ? ExitCode::Success : ExitCode::Differs;
}

// Settings for an SSD slow a hard disk down: /apply stops there before it changes anything,
// unless the administrator says it is meant.
bool RefusedForTheDrive(const DriveFacts& facts, const CommandLine& command, StepLog& log) {
    const Str letter(1, facts.driveLetter), disks = DisksText(facts);
    switch (facts.Kind()) {
        case DriveKind::Rotating:
            if (command.anyDrive) {
                log.Step(Fill(logtext::kDriveRotatingAnyway, {letter, disks}));
                return false;
            }
            log.Failure(Fill(logtext::kDriveRotating, {letter, disks}));
            return true;
        case DriveKind::Unknown: log.Step(logtext::kDriveUnknown); break;
        case DriveKind::SolidState: break;
    }
    return false;
}

// A string of the registry, read only; nullopt when missing or unreadable.
std::optional<Str> ReadText(RegistryApi& registry, const Str& key, const Str& name) {
    try {
        RegistryKey reg(registry);
        if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name)) return std::nullopt;
        return reg.ReadString(name);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// The inventory document: reads as /verify does and writes nothing but FILE.
ExitCode Report(Tuner& tuner, const DriveFacts& facts, const CommandLine& command, StepLog& log) {
    if (RefusedAsDevice(command, log)) return ExitCode::FileUnreadable;
    if (!Try(log, [&] { tuner.CheckState(); })) return ExitCode::Failed;
    Platform& platform = tuner.platform;
    const SystemState& s = tuner.state();
    LogDriveFacts(facts, s, log);
    ReportData r;
    r.program = tuner.build.Name() + L" " + kVersion;
    r.generatedAt = IsoTimeWithOffset(platform.system);
    r.computer = platform.system.ComputerName();
    r.windowsVersion = s.windowsVersion;
    r.windowsBuild = ReadText(platform.registry, keys::CurrentVersion, L"CurrentBuildNumber");
    r.productName = ReadText(platform.registry, keys::CurrentVersion, L"ProductName");
    r.displayVersion = ReadText(platform.registry, keys::CurrentVersion, L"DisplayVersion");
    r.installationType = ReadText(platform.registry, keys::CurrentVersion, L"InstallationType");
    r.drive = facts;
    r.trimInWindows = s.TrimInWindows();
    r.schedule = ScheduledOptimisationOf(facts, s);
    r.options = tuner.TickedStates();
    r.record = ReadOriginalValues(platform.registry);
    r.sources = tuner.Sources();
    const std::string text = ReportDocument(r);
    Str reason;
    if (!platform.files.WriteAll(command.file, Bytes(text.begin(), text.end()), &reason)) {
        log.Failure(Fill(logtext::kFileNotWritten, {command.file, reason}));
        return ExitCode::FileUnreadable;
    }
    log.Step(Fill(logtext::kReportWritten, {command.file}));
    return ExitCode::Success;
}

// The options /restore names, by their captions as the log names them.
Str Captions(const OptionSet& options) {
    Str out;
    for (const OptionInfo& row : kCatalogue)
        if (options.Has(row.option)) out += (out.empty() ? L"" : L", ") + Caption(row.option);
    return out;
}

ExitCode Restore(Tuner& tuner, const LoggingProcesses& processes, const CommandLine& command, StepLog& log) {
    Tuner::Restored restored = Tuner::Restored::NoRecord;
    std::vector<Str> leftOut;
    const bool named = command.restoreNamed;
    const bool done = Try(log, [&] {
        restored =
            named ? tuner.RestoreOptions(command.restoreOptions, &leftOut) : tuner.RestoreOriginalValues(&leftOut);
    });
    for (const Str& key : leftOut) log.Step(Fill(logtext::kKeyGone, {key}));
    // With a record there, the script is made this PC's again, as every start that writes makes it:
    // a key gone since is left out of it too.
    if (!done || restored == Tuner::Restored::Changed || restored == Tuner::Restored::AlreadyAsRecorded) {
        tuner.RewriteRestoreScript();
        log.Step(RestoreFileLine(tuner.state()));
        LogRestoreFileProblem(tuner.state(), log);
    }
    if (!done) {
        CommandsSucceeded(tuner, processes, log);
        return ExitCode::Failed;
    }
    switch (restored) {
        case Tuner::Restored::NoRecord: log.Failure(logtext::kNoRecord); return ExitCode::Failed;
        case Tuner::Restored::RecordDamaged:
            log.Failure(Fill(logtext::kRecordDamaged, {kRecordPlace}));
            return ExitCode::Failed;
        case Tuner::Restored::AlreadyAsRecorded:
            log.Step(named ? Fill(logtext::kOptionsAsRecorded, {Captions(command.restoreOptions)})
                           : logtext::kAlreadyAsRecorded);
            break;
        case Tuner::Restored::Changed:
            log.Step(named ? Fill(logtext::kRestoredOptions, {Captions(command.restoreOptions)}) : logtext::kRestored);
            break;
    }
    if (!CommandsSucceeded(tuner, processes, log)) return ExitCode::Failed;
    if (restored == Tuner::Restored::AlreadyAsRecorded) return ExitCode::Success;
    log.Step(logtext::kRestartNeeded);
    return ExitCode::RestartRequired;
}

}  // namespace

bool CommandsSucceeded(Tuner& tuner, const LoggingProcesses& processes, StepLog& log) {
    if (!tuner.WaitForCommands(kSilentCommandsWaitMs)) {
        log.Failure(logtext::kCommandsTimedOut);
        return false;
    }
    bool ok = true;
    for (const LoggingProcesses::Run& run : processes.Runs()) {
        if (!run.program) {  // logged when it could not start
            ok = false;
            continue;
        }
        const std::optional<std::uint32_t> code = tuner.platform.processes.ExitCode(run.program);
        if (!code) {
            ok = false;
            log.Failure(logtext::kExitCodeUnknown + run.commandLine);
            continue;
        }
        const Str number = std::to_wstring(*code);
        if (!CommandSucceeded(run.commandLine, *code)) {
            ok = false;
            log.Failure(Fill(logtext::kCommandEnded, {number, run.commandLine}));
        } else if (*code != 0) {
            log.Step(Fill(logtext::kCommandEndedAsWanted, {number, run.commandLine}));
        } else {
            log.Step(Fill(logtext::kCommandEnded, {number, run.commandLine}));
        }
    }
    return ok;
}

ExitCode RunSilent(Platform& platform, const CommandLine& command, StepLog& log, BuildInfo build) {
    LoggingPlatform logged(platform, log);
    Tuner tuner(logged.platform, build);
    const bool verify = command.mode == CommandLine::Mode::Verify || command.mode == CommandLine::Mode::Report;

    Tuner::Gate gate = Tuner::Gate::Passed;
    // A check writes nothing, not even the probe of the working folder.
    if (!Try(log, [&] { gate = tuner.PassGates(!verify); })) return ExitCode::Failed;
    if (gate != Tuner::Gate::Passed) return Refused(gate, tuner, log);
    if (command.mode == CommandLine::Mode::Restore) return Restore(tuner, logged.processes, command, log);
    const DriveFacts facts = ReadSystemDriveFacts(platform.drives, tuner.WindowsDirectory());
    if (command.mode == CommandLine::Mode::Report) return Report(tuner, facts, command, log);
    if (command.mode == CommandLine::Mode::Verify) return Verify(tuner, command, log, facts);
    if (command.mode == CommandLine::Mode::Apply && RefusedForTheDrive(facts, command, log)) return ExitCode::Failed;

    tuner.KeepOriginalValues();
    log.Step(RestoreFileLine(tuner.state()));
    LogRestoreFileProblem(tuner.state(), log);
    if (command.mode == CommandLine::Mode::Apply && !WayBackKept(tuner.state(), log)) return ExitCode::Failed;
    tuner.StartTrimQuery();
    if (!Try(log, [&] { tuner.ReadState(); })) return ExitCode::Failed;
    log.Step(logtext::kSystemState + tuner.Snapshot());
    LogDriveFacts(facts, tuner.state(), log);

    if (command.mode == CommandLine::Mode::Save) return Save(tuner, command, log);
    return Apply(tuner, logged.processes, command, log);
}

}  // namespace korvane
