// The time now as ISO 8601 has it, with this computer's offset from UTC, so that documents from
// many computers in many time zones compare.
#pragma once
#include "engine/platform.h"

namespace korvane {

// "2026-12-16T12:00:00+03:00"; in UTC with "Z" ("2026-12-16T09:00:00Z") when the offset cannot be
// told.
Str IsoTimeWithOffset(SystemApi& system);

}  // namespace korvane
