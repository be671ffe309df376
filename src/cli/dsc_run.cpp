#include "cli/dsc_run.h"

#include <algorithm>

#include "cli/dry_run_platform.h"
#include "cli/dsc_document.h"
#include "cli/logging_platform.h"
#include "cli/report.h"
#include "engine/drive_facts.h"
#include "cli/silent_run.h"
#include "engine/original_values.h"
#include "engine/tuner.h"

namespace korvane {

namespace {

using Operation = CommandLine::DscOperation;

// The refusal that ends the run: its line on standard error and in the log.
struct Refusal {
    ExitCode code;
    std::string message;
};

class DscRun {
public:
    explicit DscRun(Tuner& tuner) : tuner_(tuner) {}

    // The drive holding Windows, read once: reading it writes and starts nothing.
    const DriveFacts& Drive() {
        if (!drive_) drive_ = ReadSystemDriveFacts(tuner_.platform.drives, tuner_.WindowsDirectory());
        return *drive_;
    }

    // Settings for an SSD slow a hard disk: changed there only when the input allows it.
    void DriveAllows(const std::vector<Option>& changes, const DscInput& input) {
        if (changes.empty() || input.allowAnyDrive || Drive().Kind() != DriveKind::Rotating) return;
        throw Refusal{ExitCode::Failed,
                      "the system drive is a rotating hard disk, which these settings for an SSD would slow down; "
                      "nothing changed (add \"allowAnyDrive\": true to change it anyway)"};
    }

    // Throws Refusal.
    void Gates(bool probeDirectory) {
        Tuner::Gate gate = Tuner::Gate::Passed;
        Try([&] { gate = tuner_.PassGates(probeDirectory); });
        switch (gate) {
            case Tuner::Gate::Wow64:
                throw Refusal{ExitCode::UnsupportedPlatform,
                              "the 32-bit program does not run on 64-bit Windows: use Korvane x64.exe"};
            case Tuner::Gate::OldWindows:
                throw Refusal{ExitCode::UnsupportedPlatform, "Windows " + StrToUtf8(tuner_.state().windowsVersion) +
                                                                 " is not supported: Windows 7 or later is needed"};
            case Tuner::Gate::AnotherInstance:
                throw Refusal{ExitCode::AnotherInstance, "another copy of Korvane is running"};
            case Tuner::Gate::DirectoryNotWritable:
                throw Refusal{ExitCode::DirectoryNotWritable, "the program's working folder is not writable"};
            case Tuner::Gate::Passed: break;
        }
    }

    template <class F> void Try(F&& work) {
        try {
            work();
        } catch (const Exception& e) {
            throw Refusal{ExitCode::Failed, StrToUtf8(e.Message())};
        } catch (const std::bad_alloc&) {
            throw Refusal{ExitCode::Failed, "out of memory"};
        }
    }

    // afterWhatIf: the options a what-if run would change, as Korvane's from now.
    DscState State(const std::vector<Option>& afterWhatIf = {}) {
        DscState s;
        s.on = tuner_.plan().ticked;
        s.computer = tuner_.ThisComputer().computerName;
        ReportData report;
        report.drive = Drive();
        const SystemState& state = tuner_.state();
        if (!state.trimAnswer.empty()) report.trimInWindows = state.trimOn;
        if (std::optional<JsonValue> doc = ParseJson(ReportDocument(report), nullptr))
            if (const JsonValue* drive = doc->Find("systemDrive")) s.systemDrive = *drive;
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

    // What this system cannot do is refused before anything is changed.
    void Changeable(const std::vector<Option>& changes) const {
        for (Option o : changes) {
            if (Info(o).hook == OptionHook::Trim && tuner_.state().trimOn)
                throw Refusal{ExitCode::Failed, "'trim': TRIM is on, and Korvane never turns it off; nothing changed"};
            if (!tuner_.state().Available(o))
                throw Refusal{ExitCode::Failed, std::string("'") + PropertyName(o) +
                                                    "' cannot be changed on this system; nothing changed"};
        }
    }

private:
    Tuner& tuner_;
    std::optional<DriveFacts> drive_;
};

// get, test, export: read as /verify reads, change nothing.
std::string Read(Tuner& tuner, DscRun& run, const CommandLine& command, const DscInput& input) {
    run.Gates(false);
    run.Try([&] { tuner.CheckState(); });
    DscState state = run.State();
    if (command.operation != Operation::Test) return StateLine(state);
    const std::vector<Option> differing = run.Differing(input);
    state.inDesiredState = differing.empty();
    return StateLine(state) + NamesLine(differing);
}

// set: the record first (no change without a way back), then only what differs.
std::string Set(Tuner& tuner, DscRun& run, const LoggingProcesses& processes, const DscInput& input, StepLog& log) {
    run.Gates(true);
    tuner.KeepOriginalValues();
    const RecordOutcome kept = tuner.state().keptValues.outcome;
    if (kept == RecordOutcome::Damaged)
        throw Refusal{ExitCode::Failed,
                      "the record of the original values (HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane, OriginalValues) is "
                      "damaged: without it no change could be undone, so nothing changed"};
    if (kept != RecordOutcome::Stored && kept != RecordOutcome::Kept)
        throw Refusal{ExitCode::Failed,
                      "the original values could not be kept under HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane (run it "
                      "elevated, as an administrator or SYSTEM): without them no change could be undone, so nothing "
                      "changed"};
    run.Try([&] { tuner.CheckState(); });
    const std::vector<Option> changes = run.Differing(input);
    run.Changeable(changes);
    run.DriveAllows(changes, input);
    OptionSet chosen;
    for (Option o : changes) tuner.Choose(o, input.on.Has(o)), chosen.Add(o);
    bool restart = false;
    if (chosen.Any()) {
        run.Try([&] { tuner.ApplyOptions(chosen); });
        tuner.RunExitSteps();
        restart = tuner.RestartWanted();
        const bool ok = CommandsSucceeded(tuner, processes, log);
        run.Try([&] { tuner.CheckState(); });
        std::string missed;
        for (Option o : run.Differing(input)) missed += std::string(missed.empty() ? "" : ", ") + PropertyName(o);
        if (!missed.empty()) throw Refusal{ExitCode::Failed, "not in force after the change: " + missed};
        if (!ok) throw Refusal{ExitCode::Failed, "a command Korvane started failed (the log names it)"};
    }
    DscState state = run.State();
    state.restartRequired = restart;
    return StateLine(state) + NamesLine(changes);
}

// set in what-if mode: the same steps on a platform that writes and starts nothing.
std::string WhatIf(Tuner& tuner, DscRun& run, DryRunPlatform& dry, const DscInput& input) {
    run.Gates(false);
    const KeptRecord kept = ReadOriginalValues(dry.platform.registry);
    if (kept.outcome == RecordOutcome::Damaged)
        throw Refusal{ExitCode::Failed,
                      "the record of the original values (HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane, OriginalValues) is "
                      "damaged: set would change nothing"};
    run.Try([&] { tuner.CheckState(); });
    const std::vector<Option> changes = run.Differing(input);
    run.Changeable(changes);
    run.DriveAllows(changes, input);
    if (kept.outcome == RecordOutcome::Missing && !changes.empty())
        dry.steps.push_back(L"Keep the system's original values under HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane");
    OptionSet chosen;
    for (Option o : changes) tuner.Choose(o, input.on.Has(o)), chosen.Add(o);
    bool restart = false;
    if (chosen.Any()) {
        run.Try([&] { tuner.ApplyOptions(chosen); });
        tuner.RunExitSteps();
        restart = tuner.RestartWanted();
    }
    // Korvane's own note of what it wrote is one step, not one per value.
    const Str note = Str(L"HKEY_LOCAL_MACHINE\\") + kWrittenKey;
    std::vector<Str> steps;
    for (const Str& step : dry.steps)
        if (step.find(note) == Str::npos) steps.push_back(step);
    if (steps.size() < dry.steps.size()) steps.push_back(L"Note what was written, and when, under " + note);
    DscState state = run.State(changes);
    state.restartRequired = restart;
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
        *err += ErrorLine(reason + "; nothing changed");
        log.Failure(Utf8ToStr(reason));
        return ExitCode::FileDamaged;
    }
    const bool whatIf = set && (command.whatIf || wanted->whatIf);
    LoggingPlatform logged(platform, log);
    DryRunPlatform dry(logged.platform);
    Tuner tuner(whatIf ? dry.platform : logged.platform, build);
    DscRun run(tuner);
    try {
        if (whatIf)
            *out += WhatIf(tuner, run, dry, *wanted);
        else if (set)
            *out += Set(tuner, run, logged.processes, *wanted, log);
        else
            *out += Read(tuner, run, command, *wanted);
        return ExitCode::Success;
    } catch (const Refusal& r) {
        out->clear();
        *err += ErrorLine(r.message);
        log.Failure(Utf8ToStr(r.message));
        return r.code;
    }
}

}  // namespace korvane
