// The system drive's facts as steps of the silent mode's log.
#pragma once
#include "cli/step_log.h"
#include "engine/drive_facts.h"
#include "engine/system_state.h"

namespace korvane {

// The facts, one log line each, with TRIM in Windows and the scheduled optimisation as the state
// reading found them; an answer of the TRIM query that is none is quoted first.
void LogDriveFacts(const DriveFacts& facts, const SystemState& state, StepLog& log);

}  // namespace korvane
