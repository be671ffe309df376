// The steps of a silent run, written where the platform keeps them (src/win/silent_log.h).
#pragma once
#include <vector>

#include "engine/text.h"

namespace korvane {

class StepLog {
public:
    virtual ~StepLog() = default;
    virtual void Step(const Str& text) = 0;     // one step taken
    virtual void Failure(const Str& text) = 0;  // a failure: also goes where administrators look for them
};

// For a run without /log.
class NoStepLog : public StepLog {
public:
    void Step(const Str&) override {}
    void Failure(const Str&) override {}
};

struct LogTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "2024-03-09 07:05:01 text" or "2024-03-09 07:05:01 ОШИБКА: text", with CR LF. Control
// characters in the text become blanks, so a line in the file is always one step.
Str StepLogLine(const LogTime& time, bool failure, const Str& text);

}  // namespace korvane
