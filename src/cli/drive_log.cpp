#include "cli/drive_log.h"

#include "cli/log_texts.h"

namespace korvane {

void LogDriveFacts(const DriveFacts& facts, const SystemState& state, StepLog& log) {
    if (!state.trimKnown) {
        const std::vector<Str>& answer = state.trimAnswer;
        Str first = answer.empty() ? Str() : answer[0];
        if (first.size() > 200) first = first.substr(0, 200) + L"...";
        log.Step(answer.empty() ? Str(logtext::kTrimNoAnswer) : Fill(logtext::kTrimAnswerUnknown, {first}));
    }
    for (const Str& line : DescribeDriveFacts(facts, state)) log.Step(Fill(logtext::kDriveFact, {line}));
}

}  // namespace korvane
