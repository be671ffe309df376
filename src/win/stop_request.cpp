#include "win/stop_request.h"

#include <atomic>

namespace korvane::win {

namespace {
std::atomic<bool> g_stopRequested{false};
HANDLE g_stopEvent = nullptr;
}  // namespace

void MakeStopEvent() {
    if (!g_stopEvent) g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}
HANDLE StopEvent() { return g_stopEvent; }
void RequestStop() {
    g_stopRequested = true;
    if (g_stopEvent) SetEvent(g_stopEvent);
}
bool StopRequestedNow() { return g_stopRequested; }

}  // namespace korvane::win
