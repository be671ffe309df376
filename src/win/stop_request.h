// A stop asked from outside (Ctrl+C, Ctrl+Break, a closed console), asked by a control handler on a
// thread of its own: every wait of the processes and of standard input ends at once then. Nothing
// asks unless the entry has made the event.
#pragma once
#include "win/win.h"

namespace korvane::win {

void RequestStop();
bool StopRequestedNow();
// Signalled once a stop is requested; null until the entry has made it.
HANDLE StopEvent();
void MakeStopEvent();

}  // namespace korvane::win
