// The footer's added fact while an option is described: who set its value in force, as the
// engine answers it (engine/value_sources.h).
#pragma once
#include <array>
#include <optional>
#include <vector>
#include "engine/platform.h"
#include "engine/system_state.h"
#include "engine/value_sources.h"

namespace korvane {

// "19.12.2026".
Str DateText(const CivilTime& t);

// The fact: Windows' value, Korvane's (with the local date it wrote it on a second line, when
// known), changed since, or unknown (the record of the original values is damaged).
Str SourceFactText(ValueSource source, const std::optional<CivilTime>& writtenLocal);

// The facts of the fourteen options in the catalogue's order; empty for an option this system
// cannot change, and for one the sources do not name.
std::array<Str, kOptionCount> SourceFacts(const std::vector<OptionSource>& sources, const SystemState& state,
                                          SystemApi& system);

}  // namespace korvane
