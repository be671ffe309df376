// The tuning engine: reads the system's state, keeps what the user asks for, applies it and runs
// the exit steps. The window and the silent command line both drive it; it shows nothing, and a
// failure is an Exception that its caller reports.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include "engine/build.h"
#include "engine/errors.h"
#include "engine/original_settings.h"
#include "engine/platform.h"
#include "engine/system_state.h"
#include "engine/value_sources.h"

namespace korvane {

class RegistryKey;
// A value of the way back, and whether it was not as recorded and is now.
struct RestoredStep {
    const RestoreValue* value = nullptr;
    bool putBack = false;
};

class Tuner {
public:
    explicit Tuner(Platform& platform, BuildInfo build = BuildInfo::ThisBuild());
    ~Tuner();
    Tuner(const Tuner&) = delete;
    Tuner& operator=(const Tuner&) = delete;

    Platform& platform;
    const BuildInfo build;

    const SystemState& state() const { return state_; }
    const Plan& plan() const { return plan_; }

    // ---- start, in this order
    enum class Gate { Passed, Wow64, AnotherInstance, DirectoryNotWritable, OldWindows };
    // The gates that refuse a start (nothing is written or started by a refused one), then the
    // installation type. Reading the version or the type may throw.
    // probeDirectory: whether the working folder must be writable (a check writes nothing there).
    Gate PassGates(bool probeDirectory = true);
    // The first run on this machine keeps the system's own values for good; every run makes the
    // restore script in the working folder this PC's, as the record gives it. Never throws, never
    // stops the start.
    void KeepOriginalValues();
    // The computer the way back is for: this one.
    RestoreTarget ThisComputer();
    // Who set each option's value in force (value_sources.h); reads only.
    std::vector<OptionSource> Sources();
    // The options Korvane wrote since Windows last started whose change needs a restart (any
    // apply's, also one that failed later); reads only.
    std::vector<Option> RestartStillNeeded();
    // fsutil's answer is collected by ReadState; the caller may build its windows meanwhile.
    void StartTrimQuery();
    // Reads every option's state (writing missing defaults, as the start-up always has); throws.
    void ReadState();
    // The same reading, afresh, that writes nothing and starts nothing but the TRIM query: a
    // missing value is judged by the value Windows uses when it is absent. Throws.
    void CheckState();
    // Where the system differs from a snapshot ("Save" positions), for every option this system
    // can change. TRIM off is never asked for: apply only ever turns it on.
    struct Difference {
        Option option;
        bool wanted, found;
    };
    std::vector<Difference> Compare(const Str& snapshot) const;

    // ---- the way back
    // Puts back what the kept record holds (as the restore script would), then runs what makes
    // it take effect now: hibernation, TRIM and the services' start types, as they were. Never
    // reads or replaces the record otherwise. Throws on a registry failure.
    // A key of the record that no longer exists (a service uninstalled since) is never created:
    // it is left out, and named in keysLeftOut.
    // A stop requested (SystemApi::StopRequested) is honoured between two options: an option begun
    // is put back whole and made to take effect, none other is begun, then Stopped is thrown.
    enum class Restored { Changed, AlreadyAsRecorded, NoRecord, RecordDamaged };
    Restored RestoreOriginalValues(std::vector<Str>* keysLeftOut = nullptr);
    // The same way back for the given options alone: exactly the recorded values of their places
    // (catalogue.h, PlacesOf) and their commands; what belongs to another option or to none is not
    // touched. putBack: the options of which a value was not as recorded and is now.
    Restored RestoreOptions(const OptionSet& options, std::vector<Str>* keysLeftOut = nullptr,
                            OptionSet* putBack = nullptr);
    // The restore script made this PC's again from the record as it is, which is never stored
    // here, as a start that writes makes it; the outcome as KeepOriginalValues leaves it.
    void RewriteRestoreScript();
    // The record beside what is in force, option by option (original_settings.h); reads only.
    OriginalSettings ReadOriginalSettings();
    // The window's way back for the options ticked: RestoreOptions, then, once the commands it
    // started have ended (within waitMs), their state read again, writing nothing. One given back
    // whose change needs a restart asks for it on leaving, as after an apply. Throws as
    // RestoreOptions does.
    Restored GiveBack(const OptionSet& options, unsigned waitMs);

    // ---- what the user asks for
    // The option asked on or off. False when it already was, or when this system cannot change
    // it: nothing changed.
    bool Choose(Option option, bool on);
    void TickAll();   // every option asked on, those this system cannot change left as they are
    void ClearAll();  // every option asked off, the same way, and TRIM only while it is not on
    bool PageFileRemovalOffered() const;
    bool AhciOffered() const;
    // Requests a special action; false when it is not offered (then nothing changes).
    bool RequestPageFileRemoval();
    bool RequestAhci();

    // ---- apply and leave
    // Writes every option from the plan; throws on the first failure (what came before stays
    // written). Does nothing once the exit steps have begun. A key it created (a policy key) joins
    // the restore script. A stop requested is honoured between two options, never inside one:
    // Stopped is thrown with everything before it written and kept as written.
    void Apply();
    // The same for the given options only: nothing of any other option is written or run, and
    // the special actions only as requested.
    void ApplyOptions(const OptionSet& options);
    void ChangesConfirmed();  // the user has seen that the changes were applied
    bool ChangesApplied() const { return changesApplied_; }
    bool StartsSysMainOnExit() const { return startSysMainOnExit_; }
    // What leaving runs before the restart question. Runs once: false when the steps have begun
    // already (an exit asked for again while the first waits for a command).
    bool RunExitSteps();
    bool Exiting() const { return exiting_; }
    bool RestartWanted() const;
    // Whether a command that an apply started has not ended yet: the value it changes may still be
    // the old one. Asks without waiting.
    bool ApplyCommandsRunning();
    // Waits (serving the windows' messages) for every command started so far; false on time-out.
    // Throws Stopped when a stop requested ends the wait.
    bool WaitForCommands(unsigned timeoutMs);
    void RestartWindows();  // by force, as a yes to the restart question asks

    // ---- the "Save" file
    Str Snapshot() const;      // one "0"/"1" per option as save writes them
    Str TickedStates() const;  // one "0"/"1" per option: the options as they stand
    // An option asked on that is not in force yet, or anything unapplied, must not be saved.
    bool SaveRefused() const;
    Bytes SnapshotFileContent() const;  // in the encoding of the last file loaded
    // Ticks and clears from the file's content; false: damaged, nothing changed.
    bool LoadSnapshotFile(const Bytes& bytes);
    // The "0"/"1" a file's content holds; nullopt when it is damaged. Changes nothing.
    std::optional<Str> SnapshotIn(const Bytes& bytes) const;

    // ---- manual actions and guidance
    void OpenDefragmenter();
    void OpenDriveProperties();
    // Ends every running registry editor, points the editor at the option's key, starts it. Throws
    // when the editor's last key cannot be written; an option without a key does nothing.
    void OpenRegistryEditorAt(Option option);
    void KillProcessByName(const Str& exeName);
    // Each opens what it names for the desktop's user, never elevated; when nothing could, the line
    // the window shows instead (where to find it).
    std::optional<Str> OpenHelp(const Str& page = Str());  // page: one of the help file's pages
    std::optional<Str> OpenAuthorPage();

    // The Windows directory, at most 260 characters; empty when unknown.
    Str WindowsDirectory();

private:
    ProcessApi::Started RunHiddenCommand(const Str& parameters);  // 0: not started
    void StopPoint();                                             // throws Stopped when a stop is requested
    Restored WayBack(const OptionSet& options, bool rest, std::vector<Str>* keysLeftOut, OptionSet* putBack);
    void MakeRestoredTakeEffect(const std::map<Str, RestoredStep>& steps);
    void WriteOptions(const OptionSet& only, std::vector<std::pair<Option, bool>>& written);
    // The restore script made this PC's, for the keys that exist now; needs the record.
    RestoreFileOutcome SyncRestoreScript();
    // The same after the record was kept or read, or what stands under its name marked as
    // nobody's way back without one.
    void SyncRestoreScriptWithRecord();
    void ReadOptions(bool writes);
    void ReadCommandOption(const OptionInfo& row);
    void ReadAgain(const OptionSet& options);
    void ReadServicePresence(const OptionInfo& row);
    void ReadValueOption(const OptionInfo& row, bool writes);
    std::int32_t ReadNumber(const OptionInfo& row, bool writes);
    void WriteMissingDefault(const OptionInfo& row);
    void ApplyOption(const OptionInfo& row, std::vector<std::pair<Option, bool>>& written);
    void MarkCreatedValues(const OptionSet& only);
    bool WaitsForApply(const OptionInfo& row) const;
    // The named hooks (tuner_hooks.cpp), each the one place of its special case.
    bool ReadByHook(const OptionInfo& row);
    void ReadTrim(const OptionInfo& row);
    void AfterReading(const OptionInfo& row, bool writes);
    bool BeforeApplying(const OptionInfo& row, bool on);
    void AfterWriting(const OptionInfo& row, bool on, RegistryKey& key);
    void AfterApplying(const OptionInfo& row, bool on);
    void AfterGivingBack(const OptionInfo& row);
    bool OnlyTurnedOn(const OptionInfo& row) const;
    bool StaysOn(const OptionInfo& row) const;
    bool InForce(const OptionInfo& row) const;
    ProcessApi::Started RunPageFileStep(PageFileStep step);
    bool WritableDirectoryGate();
    void DetectAhci();
    void DetectPageFile();
    void DetectPageFileFinish();
    void ApplyPageFileRemoval();
    void ApplyAhci();
    void EnableMsahciDriver();
    void EnableStorahciDriver();
    void PageFileExitStep();

    SystemState state_;
    Plan plan_;
    bool changesApplied_ = false;
    bool startSysMainOnExit_ = false;
    OptionSet givenBackNeedingRestart_;  // given back in the window, each needing a restart
    bool exiting_ = false;
    bool trimQueryStarted_ = false;
    std::unique_ptr<ProcessApi::Capture> trimQuery_;  // running until the state reading collects it
    ProcessApi::Started automaticManagementOff_ = 0;  // the page file's apply command, while it may run
    std::vector<ProcessApi::Started> applyCommands_;  // the options' apply commands not seen ended yet
    unsigned saveEncoding_ = 0;                       // the system's ANSI code page, or the byte-order mark last loaded
};

// The single-instance mutex's name, the same for both builds and any file name.
extern const wchar_t* const kInstanceMutexName;

// How long leaving waits for the page file's apply command before deleting the settings.
constexpr unsigned kPageFileCommandWaitMs = 60000;

}  // namespace korvane
