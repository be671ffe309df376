// What comes before anything is written: Apply's notice that no way back is kept and its question
// on the system drive; and the drive facts' dialog that question draws on.
#include "ui/dialogs.h"
#include "ui/drive_dialogs.h"
#include "ui/main_window_handlers.h"

namespace korvane::handlers {

void Apply(MainWindow& w) {
    // Leaving has begun: its wait serves the window, whose buttons must not start anything more.
    if (w.tuner.Exiting()) return;
    // Without the original values kept nothing could give the changes back: the user is told so
    // once, before anything is written; pressing Apply again goes on.
    const Str noWayBack = NoWayBackNotice::TextFor(w.tuner.state().keptValues.outcome);
    if (!noWayBack.empty() && !w.noWayBackTold && w.noWayBackNotice) {
        w.noWayBackTold = true;
        w.noWayBackNotice->message.SetCaption(noWayBack);
        w.ShowNotice(*w.noWayBackNotice);
        return;
    }
    if (w.driveQuestion && w.driveQuestion->AskBeforeApply()) return;
    ApplyNow(w);
}

void OpenDriveFacts(MainWindow& w) {
    if (w.driveFacts && w.enabled) w.driveFacts->Open();
}

}  // namespace korvane::handlers
