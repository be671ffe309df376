// Who set each option's value in force: Windows (as the record of the original values has it),
// Korvane (as it last wrote it), or something else since. What Korvane last wrote, and when, is
// kept under its own key beside that record.
#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "engine/catalogue.h"
#include "engine/original_values.h"

namespace korvane {

// Where an option's value in force stands (under HKEY_LOCAL_MACHINE): its own value, or what its
// command changes (TRIM: DisableDeleteNotification; hibernation: HibernateEnabled).
struct ValuePlace {
    const wchar_t* key;
    const wchar_t* name;
};
ValuePlace PlaceOf(Option option);

// What an apply of the option in that state leaves at its place, as type and data.
StoredValue WrittenFor(Option option, bool on);

extern const wchar_t* const kWrittenKey;    // SOFTWARE\Korvane\Written: a copy of each value last written
extern const wchar_t* const kWrittenAtKey;  // SOFTWARE\Korvane\WrittenAt: when, "2026-12-19T16:00:00Z"

// Keeps what an apply wrote, each under its place's name ("key\name"). A note, not the way back:
// a failure is ignored.
void RememberWritten(RegistryApi& registry, const std::vector<std::pair<Option, bool>>& written, const Str& utcTime);

enum class ValueSource { Windows, Korvane, Changed };
struct OptionSource {
    Option option;
    ValueSource source;
    Str appliedAt;  // empty: Korvane never wrote it
};
// Reads only. The value in force equal to the recorded original (for a value Windows lacked, also
// the default the start-up creates, which Windows uses without it) is Windows'; else equal to what
// Korvane last wrote, Korvane's; else changed. Without a record and without a write of Korvane's,
// nothing of Korvane's can be there: Windows'.
std::vector<OptionSource> ReadSources(RegistryApi& registry, const std::optional<OriginalRecord>& record);

}  // namespace korvane
