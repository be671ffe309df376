// A silent run's log kept in memory, and the run itself on the in-memory machine.
#pragma once
#include <string>
#include <vector>

#include "cli/silent_run.h"
#include "machine.h"

namespace korvane::test {

struct RecordingLog : StepLog {
    std::vector<std::string> steps, failures;
    void Step(const Str& text) override { steps.push_back(Narrow(text)); }
    void Failure(const Str& text) override { failures.push_back(Narrow(text)); }
    bool Has(const std::string& part) const { return Holds(steps, part); }
    bool Failed(const std::string& part) const { return Holds(failures, part); }

private:
    static bool Holds(const std::vector<std::string>& lines, const std::string& part) {
        for (const auto& s : lines)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
};

inline ExitCode RunSilentOn(Machine& w, const CommandLine& command, RecordingLog& log) {
    return RunSilent(w.platform, command, log, BuildInfo{});
}

}  // namespace korvane::test
