#include "cli/step_log.h"
#include "cli/log_texts.h"

namespace korvane {

namespace {

// value in exactly `digits` decimal digits, zero-padded
Str Digits(int value, int digits) {
    Str s(digits, L'0');
    for (int i = digits - 1; i >= 0 && value > 0; --i, value /= 10) s[i] = static_cast<wchar_t>(L'0' + value % 10);
    return s;
}

}  // namespace

Str StepLogLine(const LogTime& t, bool failure, const Str& text) {
    Str line = Digits(t.year, 4) + L"-" + Digits(t.month, 2) + L"-" + Digits(t.day, 2) + L" " + Digits(t.hour, 2) +
               L":" + Digits(t.minute, 2) + L":" + Digits(t.second, 2) + L" ";
    if (failure) line += logtext::kFailureMark;
    for (wchar_t c : text) line += c < 0x20 || c == 0x7F ? L' ' : c;
    return line + L"\r\n";
}

}  // namespace korvane
