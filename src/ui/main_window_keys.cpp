// F1, Ctrl+A, Ctrl+Z, Ctrl+D, Ctrl+R and the Space rule of the TRIM box.
#include "ui/drive_dialogs.h"
#include "ui/original_dialog.h"
#include "ui/main_window_handlers.h"

namespace korvane::handlers {

namespace {
constexpr unsigned kVkF1 = 112;
constexpr wchar_t kCtrlA = 1, kCtrlZ = 26, kSpace = 32;
}  // namespace

void KeyDown(MainWindow& w, unsigned vk) {
    if (vk != kVkF1) return;
    if (const auto line = w.tuner.OpenHelp()) ShowLine(w, *line);
}

void KeyPress(MainWindow& w, wchar_t ch, bool trimBox) {
    if (ch == kCtrlA) w.tuner.TickAll();
    if (ch == kCtrlZ) w.tuner.ClearAll();
    // Cleared here at the typed character, the box ticks itself again when Space is released:
    // TRIM found on stays ticked.
    if (trimBox && ch == kSpace && w.tuner.state().trimOn) w.tuner.Choose(Option::Trim, false);
    if (ch == kCtrlA || ch == kCtrlZ || (trimBox && ch == kSpace)) w.Sync();
    if (ch == kDriveFactsKey) OpenDriveFacts(w);
    if (ch == kOriginalSettingsKey) OpenOriginalSettings(w);
}

}  // namespace korvane::handlers
