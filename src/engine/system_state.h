// What the state reading found on this system, and what the user has asked for since.
#pragma once
#include <optional>
#include <vector>
#include "engine/catalogue.h"
#include "engine/restore_script.h"
#include "engine/page_file.h"

namespace korvane {

struct SystemState {
    Str windowsVersion;     // CurrentVersion as read ("6.1", "6.3")
    bool isServer = false;  // system protection cannot be changed on a server
    KeptRecord keptValues;  // the system's values from before the first run changed anything
    Str restoreFileName;    // this PC's restore script in the working folder
    RestoreFileOutcome restoreFile = RestoreFileOutcome::NotWritten;
    Str restoreFileProblem;  // NotWritten: the system's reason

    std::vector<Str> trimAnswer;  // the TRIM query's output, by line; empty without an answer
    bool trimOn = false;          // TRIM answered on, or was turned on by an apply
    bool trimKnown = false;       // fsutil gave its answer line, or an apply turned TRIM on

    OptionSet servicesMissing;  // the options whose service is not installed
    // The options whose value Windows may lack (WhenMissing::CreatedByApply) and has: they write
    // only once the value exists.
    OptionSet valuesPresent;

    PageFileState pageFile = PageFileState::Present;
    PageFileRoute pageFileRoute = PageFileRoute::None;
    std::vector<Str> controllerKeys;  // the disk-controller class's subkeys, as listed
    AhciState ahci = AhciState::Offered;
    // The manual action that switches off scheduled defragmentation: not while the service is off.
    bool defragScheduleOffered = true;
    // The defragmentation service as in force (as read, then as applied): disabled, or not
    // installed. Scheduled optimisation cannot run then.
    bool DefragServiceOff() const { return !defragScheduleOffered; }

    // TRIM in Windows as far as it is known. The box counts an unknown TRIM as off.
    std::optional<bool> TrimInWindows() const { return trimKnown ? std::optional<bool>(trimOn) : std::nullopt; }

    // Whether an option can be changed on this system.
    bool Available(Option option) const {
        switch (Info(option).available) {
            case Availability::Always: return true;
            case Availability::NotOnServer: return !isServer;
            case Availability::ServicePresent: return !servicesMissing.Has(option);
            // Without a page file there is nothing to clear; after its removal the value is fixed at 0.
            case Availability::PageFilePresent: return pageFile == PageFileState::Present;
        }
        return true;
    }
    // Whether the option's value exists; only those created by apply may be missing.
    bool ValuePresent(Option option) const {
        return Info(option).missing != WhenMissing::CreatedByApply || valuesPresent.Has(option);
    }
    // Whether apply writes the option: it can be changed here and its value exists.
    bool Writable(Option option) const { return Available(option) && ValuePresent(option); }
};

// What the user has asked for: the options on, what changed since start, and the special actions.
struct Plan {
    OptionSet ticked;
    OptionSet needsRestart;  // options changed since start whose change needs a restart
    bool pageFileRemovalRequested = false;
    bool ahciRequested = false;
    bool pendingChanges = false;  // something not yet applied and confirmed: saving is refused
    bool Ticked(Option option) const { return ticked.Has(option); }
};

}  // namespace korvane
