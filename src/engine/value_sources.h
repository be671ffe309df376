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

// Where an option's value in force stands: its own value, or what its command changes (TRIM:
// DisableDeleteNotification; hibernation: HibernateEnabled).
Place PlaceOf(Option option);

// What an apply of the option in that state leaves at its place, as type and data.
StoredValue WrittenFor(Option option, bool on);

extern const wchar_t* const kWrittenKey;    // SOFTWARE\Korvane\Written: a copy of each value last written
extern const wchar_t* const kWrittenAtKey;  // SOFTWARE\Korvane\WrittenAt: when, "2026-12-19T16:00:00Z"

// Keeps what an apply wrote, each under its place's name ("key\name"). A note, not the way back:
// a failure is ignored.
void RememberWritten(RegistryApi& registry, const std::vector<std::pair<Option, bool>>& written, const Str& utcTime);

// "2026-12-19T16:00:00Z", the form an apply notes its time in; nullopt for any other text and for
// a date or time that does not exist.
std::optional<CivilTime> ParseUtcTime(const Str& text);

enum class ValueSource { Windows, Korvane, Changed, Unknown };
struct OptionSource {
    Option option;
    ValueSource source;
    Str appliedAt;  // when Korvane last wrote it, in the noted form; empty: never, or no such time noted
    std::optional<Str> badWrittenAt = std::nullopt;  // a note of when that is no time of that form, as found
};
// Reads only. The value in force equal to the recorded original (for a value Windows lacked, also
// the default the start-up creates, which Windows uses without it) is Windows'; else equal to what
// Korvane last wrote, Korvane's; else changed. Without a record and without a write of Korvane's,
// nothing of Korvane's can be there: Windows'. With a damaged record, what Korvane never wrote is
// unknown: nothing says what Windows had.
std::vector<OptionSource> ReadSources(RegistryApi& registry, const KeptRecord& kept);

// The options whose change needs a restart and that Korvane wrote after Windows last started: a
// restart is still needed for them. Nothing without the time of the start.
std::vector<Option> RestartPending(const std::vector<OptionSource>& sources, const std::optional<CivilTime>& lastStart);

}  // namespace korvane
