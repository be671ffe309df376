// What the state reading found on this system, and what the user has asked for since.
#pragma once
#include <vector>
#include "engine/catalogue.h"
#include "engine/hidden_command.h"
#include "engine/original_values.h"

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

    bool indexingServicePresent = true;
    bool defragServicePresent = true;
    // Three values that Windows may lack: their options write only once the value exists.
    bool autoLayoutValuePresent = false, disableSRValuePresent = false, bootOptimizeValuePresent = false;

    PageFileState pageFile = PageFileState::Present;
    PageFileRoute pageFileRoute = PageFileRoute::None;
    std::vector<Str> controllerKeys;  // the disk-controller class's subkeys, as listed
    AhciState ahci = AhciState::Offered;
    // The manual action that switches off scheduled defragmentation: not while the service is off.
    bool defragScheduleOffered = true;

    // Whether an option can be changed on this system (its box is greyed out otherwise).
    bool Available(Option option) const {
        switch (option) {
            case Option::Indexing: return indexingServicePresent;
            case Option::SystemRestore: return !isServer;
            case Option::DefragService: return defragServicePresent;
            // Without a page file there is nothing to clear; after its removal the value is fixed at 0.
            case Option::ClearPageFile: return pageFile == PageFileState::Present;
            default: return true;
        }
    }
    // Whether the option's value exists; only three options' values may be missing.
    bool ValuePresent(Option option) const {
        switch (option) {
            case Option::LayoutIni: return autoLayoutValuePresent;
            case Option::SystemRestore: return disableSRValuePresent;
            case Option::BootDefrag: return bootOptimizeValuePresent;
            default: return true;
        }
    }
};

// What the user has asked for: the boxes, what changed since start, and the special actions.
struct Plan {
    OptionSet ticked;
    OptionSet touched;  // options whose change needs a restart, changed since start
    bool pageFileRemovalRequested = false;
    bool ahciRequested = false;
    bool pendingChanges = false;  // something not yet applied and confirmed: saving is refused
    bool Ticked(Option option) const { return ticked.Has(option); }
};

}  // namespace korvane
