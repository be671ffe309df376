// Judging the answer of the TRIM query.
#pragma once
#include "engine/text.h"

namespace korvane {

// The query's raw output as text: every byte one character (only ASCII is judged).
Str TrimOutputText(const Bytes& output);

// On when the first line is exactly "DisableDeleteNotify = 0", or when its 28th character
// is the digit 0, where it stands in "NTFS DisableDeleteNotify = 0".
bool TrimLineSaysOn(const Str& firstLine);

// Whether the first line is fsutil's answer: exactly "DisableDeleteNotify = N" (Windows 7 and 8),
// or "NTFS DisableDeleteNotify = N" with what later versions add after a blank; N is 0 or 1, and
// TrimLineSaysOn agrees with it. An unelevated refusal, the usage text or nothing is no answer:
// TRIM is then unknown.
bool TrimLineIsAnswer(const Str& firstLine);

}  // namespace korvane
