// The record of the original values beside what is in force now, option by option: what the
// window's dialog of the original settings shows and offers to give back. Reads only.
#pragma once
#include <vector>

#include "engine/system_state.h"

namespace korvane {

// An option's state in a user's words: on as its caption says (the box ticked), off, no value
// there at all, or not known (unreadable, or no record of it).
enum class OptionWord { On, Off, NoValue, Unknown };

// Why an option cannot be given back from the dialog, or None when it can.
enum class NotOffered {
    None,
    AsRecorded,   // its values are as the record holds them (a default the start-up made counts so)
    NotHere,      // this system cannot change it (a server, a service not installed, no page file)
    NotRecorded,  // the record holds no readable value of it, or there is no sound record
};

struct OriginalSetting {
    Option option = Option::Trim;
    OptionWord before = OptionWord::Unknown;  // at the first start, as recorded
    OptionWord now = OptionWord::Unknown;
    NotOffered notOffered = NotOffered::AsRecorded;
};

struct OriginalSettings {
    RecordOutcome record = RecordOutcome::Missing;  // Kept, Damaged or Missing: only Kept offers anything
    Str capturedAt;                                 // the record's local time
    std::vector<OriginalSetting> options;           // in the catalogue's order; without a record none offered
};

// The option's word for a value at its own place (PlaceOf), judged as the state reading judges it.
OptionWord WordFor(Option option, const StoredValue& value);

OriginalSettings ReadOriginalSettings(RegistryApi& registry, const SystemState& state);

}  // namespace korvane
