// The original settings' dialog: built, and its window made, when first opened.
#include "ui/main_window_handlers.h"
#include "ui/original_dialog.h"

namespace korvane::handlers {

void OpenOriginalSettings(MainWindow& w) {
    // Not while a notice is up, nor once leaving has begun.
    if (!w.enabled || w.tuner.Exiting()) return;
    if (!w.originalSettings) {
        w.originalSettings = std::make_unique<OriginalSettingsDialog>(w);
        if (w.makeWindow) w.makeWindow(*w.originalSettings);
    }
    w.originalSettings->Open();
}

}  // namespace korvane::handlers
