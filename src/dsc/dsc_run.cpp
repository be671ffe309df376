#include "dsc/dsc_run.h"

#include <algorithm>

#include "cli/drive_log.h"
#include "cli/log_texts.h"
#include "cli/logging_platform.h"
#include "cli/silent_run.h"
#include "dsc/dry_run_platform.h"
#include "dsc/dsc_document.h"
#include "engine/drive_facts.h"
#include "engine/original_values.h"
#include "engine/tuner.h"
#include "report/report.h"

namespace korvane {

namespace {

using Operation = CommandLine::DscOperation;

// The refusal that ends the run: its line on standard error and in the log.
struct Refusal {
    ExitCode code;
    std::string message;
};

Refusal Refused(ExitCode code, const wchar_t* pattern, std::initializer_list<Str> args = {}) {
    return Refusal{code, StrToUtf8(Fill(pattern, args))};
}

// HKEY_LOCAL_MACHINE\SOFTWARE\Korvane, or a key under it, as the messages name it.
Str MachineKey(const wchar_t* key) { return Str(L"HKEY_LOCAL_MACHINE\\") + key; }

// The options' names as the JSON has them, in the options' order.
Str Names(const std::vector<Option>& options) {
    Str out;
    for (const OptionInfo& row : kCatalogue)
        if (std::find(options.begin(), options.end(), row.option) != options.end())
            out += (out.empty() ? L"" : L", ") + Utf8ToStr(row.property);
    return out;
}

class DscRun {
public:
    DscRun(Tuner& tuner, StepLog& log) : tuner_(tuner), log_(log) {}

    // The drive holding Windows, read once: reading it writes and starts nothing.
    const DriveFacts& Drive() {
        if (!drive_) drive_ = ReadSystemDriveFacts(tuner_.platform.drives, tuner_.WindowsDirectory());
        return *drive_;
    }

    // Throws Refusal.
    void Gates(bool probeDirectory) {
        Tuner::Gate gate = Tuner::Gate::Passed;
        Try([&] { gate = tuner_.PassGates(probeDirectory); });
        switch (gate) {
            case Tuner::Gate::Wow64: throw Refused(ExitCode::UnsupportedPlatform, logtext::kDscWow64);
            case Tuner::Gate::OldWindows:
                throw Refused(ExitCode::UnsupportedPlatform, logtext::kDscOldWindows, {tuner_.state().windowsVersion});
            case Tuner::Gate::AnotherInstance: throw Refused(ExitCode::AnotherInstance, logtext::kDscAnotherInstance);
            case Tuner::Gate::DirectoryNotWritable:
                throw Refused(ExitCode::DirectoryNotWritable, logtext::kDscDirectoryNotWritable);
            case Tuner::Gate::Passed: break;
        }
    }

    template <class F> void Try(F&& work) {
        try {
            work();
        } catch (const Exception& e) {
            throw Refusal{ExitCode::Failed, StrToUtf8(e.Message())};
        } catch (const std::bad_alloc&) {
            throw Refused(ExitCode::Failed, logtext::kDscOutOfMemory);
        }
    }

    // afterWhatIf: the options a what-if run would change, as Korvane's from now.
    DscState State(const std::vector<Option>& afterWhatIf = {}) {
        DscState s;
        s.on = tuner_.plan().ticked;
        s.computer = tuner_.ThisComputer().computerName;
        s.drive = Drive();
        const SystemState& state = tuner_.state();
        s.trimInWindows = state.TrimInWindows();
        s.schedule = ScheduledOptimisationOf(*s.drive, state);
        if (!s.trimInWindows) LogDriveFacts(Drive(), state, log_);
        const Str now = afterWhatIf.empty() ? Str() : tuner_.platform.system.UtcTimeText();
        for (OptionSource o : tuner_.Sources()) {
            if (std::find(afterWhatIf.begin(), afterWhatIf.end(), o.option) != afterWhatIf.end())
                o.source = ValueSource::Korvane, o.appliedAt = now;
            s.sources.emplace_back(o.option, o.source);
            if (!o.appliedAt.empty()) s.appliedAt.emplace_back(o.option, o.appliedAt);
        }
        return s;
    }

    // The options the input names whose state differs from what it wants, in the options' order.
    std::vector<Option> Differing(const DscInput& input) const {
        std::vector<Option> out;
        for (const OptionInfo& p : kCatalogue)
            if (input.present.Has(p.option) && tuner_.plan().Ticked(p.option) != input.on.Has(p.option))
                out.push_back(p.option);
        return out;
    }

    // The state read, what set would change; what this system cannot change, or a drive these
    // settings would slow, refused before anything is changed.
    std::vector<Option> Changes(const DscInput& input) {
        Try([&] { tuner_.CheckState(); });
        const std::vector<Option> changes = Differing(input);
        for (Option o : changes) {
            if (Info(o).hook == OptionHook::Trim && tuner_.state().trimOn)
                throw Refused(ExitCode::Failed, logtext::kDscTrimStaysOn);
            if (!tuner_.state().Available(o))
                throw Refused(ExitCode::Failed, logtext::kDscCannotChange, {Utf8ToStr(PropertyName(o))});
        }
        if (!changes.empty() && !input.allowAnyDrive && Drive().Kind() == DriveKind::Rotating)
            throw Refused(ExitCode::Failed, logtext::kDscRotatingDrive);
        return changes;
    }

    // Ticks or clears each change as the input wants and applies those options alone, with their
    // commands; what of it needs a restart is kept (a fresh reading forgets it).
    void Apply(const std::vector<Option>& changes, const DscInput& input) {
        OptionSet chosen;
        for (Option o : changes) tuner_.Choose(o, input.on.Has(o)), chosen.Add(o);
        if (!chosen.Any()) return;
        Try([&] { tuner_.ApplyOptions(chosen); });
        tuner_.RunExitSteps();
        if (tuner_.RestartWanted())
            for (const OptionInfo& row : kCatalogue)
                if (row.restart && tuner_.plan().needsRestart.Has(row.option)) restartForThisRun_.push_back(row.option);
    }

    // What Windows must still be restarted for: what this run changed that needs it, and what any
    // run wrote since Windows last started, also one that failed afterwards. Reads only.
    std::vector<Option> RestartNeeded() {
        std::vector<Option> out = tuner_.RestartStillNeeded();
        for (Option o : restartForThisRun_)
            if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
        return out;
    }

private:
    Tuner& tuner_;
    StepLog& log_;
    std::optional<DriveFacts> drive_;
    std::vector<Option> restartForThisRun_;
};

// get, test, export: read as /verify reads, change nothing.
std::string Read(Tuner& tuner, DscRun& run, const CommandLine& command, const DscInput& input) {
    run.Gates(false);
    run.Try([&] { tuner.CheckState(); });
    DscState state = run.State();
    if (command.operation != Operation::Test) return StateLine(state);
    const std::vector<Option> differing = run.Differing(input);
    state.inDesiredState = differing.empty();
    state.restartRequired = !run.RestartNeeded().empty();
    return StateLine(state) + NamesLine(differing);
}

// set: every refusal decided first, then the record (no change without a way back), then only
// what differs. A refused set writes nothing, not even the record or the restore script.
std::string Set(Tuner& tuner, DscRun& run, const LoggingProcesses& processes, const DscInput& input, StepLog& log) {
    run.Gates(true);
    const std::vector<Option> changes = run.Changes(input);
    tuner.KeepOriginalValues();
    const RecordOutcome kept = tuner.state().keptValues.outcome;
    if (kept == RecordOutcome::Damaged)
        throw Refused(ExitCode::Failed, logtext::kDscRecordDamaged, {MachineKey(kOwnKey)});
    if (kept != RecordOutcome::Stored && kept != RecordOutcome::Kept)
        throw Refused(ExitCode::Failed, logtext::kDscRecordNotStored, {MachineKey(kOwnKey)});
    run.Apply(changes, input);
    if (!changes.empty()) {
        const bool ok = CommandsSucceeded(tuner, processes, log);
        run.Try([&] { tuner.CheckState(); });
        Str missed;
        for (Option o : run.Differing(input)) missed += (missed.empty() ? L"" : L", ") + Utf8ToStr(PropertyName(o));
        if (!missed.empty()) throw Refused(ExitCode::Failed, logtext::kDscNotInForce, {missed});
        if (!ok) throw Refused(ExitCode::Failed, logtext::kDscCommandFailed);
    }
    DscState state = run.State();
    state.restartRequired = !run.RestartNeeded().empty();
    return StateLine(state) + NamesLine(changes);
}

// set in what-if mode: the same steps on a platform that writes and starts nothing.
std::string WhatIf(DscRun& run, DryRunPlatform& dry, const DscInput& input) {
    run.Gates(false);
    const KeptRecord kept = ReadOriginalValues(dry.platform.registry);
    if (kept.outcome == RecordOutcome::Damaged)
        throw Refused(ExitCode::Failed, logtext::kDscRecordDamagedWhatIf, {MachineKey(kOwnKey)});
    const std::vector<Option> changes = run.Changes(input);
    if (kept.outcome == RecordOutcome::Missing && !changes.empty())
        dry.steps.push_back(Fill(logtext::kDscKeepRecordStep, {MachineKey(kOwnKey)}));
    run.Apply(changes, input);
    // Korvane's own note of what it wrote is one step, not one per value.
    const Str note = MachineKey(kWrittenKey);
    std::vector<Str> steps;
    for (const Str& step : dry.steps)
        if (step.find(note) == Str::npos) steps.push_back(step);
    if (steps.size() < dry.steps.size()) steps.push_back(Fill(logtext::kDscWrittenNoteStep, {note}));
    // Nothing was written, so nothing is to restart for: a step says what a restart would be for.
    if (const std::vector<Option> restart = run.RestartNeeded(); !restart.empty())
        steps.push_back(Fill(logtext::kDscRestartStep, {Names(restart)}));
    DscState state = run.State(changes);
    state.whatIf = steps;
    return StateLine(state) + NamesLine(changes);
}

}  // namespace

ExitCode RunDsc(Platform& platform, const CommandLine& command, const std::string& input, std::string* out,
                std::string* err, StepLog& log, BuildInfo build) {
    const bool set = command.operation == Operation::Set;
    std::string reason;
    // get and export may come without input: the configuration engine sends none for export.
    const std::optional<DscInput> wanted = ReadDscInput(input, !set && command.operation != Operation::Test, &reason);
    if (!wanted) {
        // The log's line is the error line's: the console program writes it once.
        const Str line = Fill(logtext::kDscNothingChanged, {Utf8ToStr(reason)});
        *err += ErrorLine(StrToUtf8(line));
        log.Failure(line);
        return ExitCode::FileDamaged;
    }
    const bool whatIf = set && (command.whatIf || wanted->whatIf);
    LoggingPlatform logged(platform, log);
    DryRunPlatform dry(logged.platform);
    Tuner tuner(whatIf ? dry.platform : logged.platform, build);
    DscRun run(tuner, log);
    try {
        if (whatIf)
            *out += WhatIf(run, dry, *wanted);
        else if (set)
            *out += Set(tuner, run, logged.processes, *wanted, log);
        else
            *out += Read(tuner, run, command, *wanted);
        return ExitCode::Success;
    } catch (const Refusal& r) {
        std::string message = r.message;
        // The state line with the restart is dropped: the error line keeps it.
        if (!whatIf && (set || command.operation == Operation::Test)) try {
                if (const std::vector<Option> restart = run.RestartNeeded(); !restart.empty())
                    message += "; " + StrToUtf8(Fill(logtext::kDscRestartStillNeeded, {Names(restart)}));
            } catch (const std::exception&) {
                // The restart cannot be read either: the refusal is said alone.
            }
        out->clear();
        *err += ErrorLine(message);
        log.Failure(Utf8ToStr(message));
        return r.code;
    }
}

}  // namespace korvane
