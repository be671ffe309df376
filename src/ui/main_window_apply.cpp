// The changes written once Apply's notice and question are answered (or none was needed), and the
// two exits with the exit steps and the restart prompt.
#include "ui/dialogs.h"
#include "ui/main_window_handlers.h"

namespace korvane::handlers {

void ApplyNow(MainWindow& w) {
    if (w.tuner.Exiting()) return;
    if (!w.Guarded([&] { w.tuner.Apply(); })) return;
    // What it wrote changes who set the values: read again when next described.
    w.sourceFacts.reset();
    w.ShowSourceFact({});
    w.Sync();
    if (w.tuner.plan().pendingChanges && w.appliedNotice) w.ShowNotice(*w.appliedNotice);
}

void Exit(MainWindow& w) {
    // Pressed again while the first exit waits for a command: that one goes on alone.
    if (!w.tuner.RunExitSteps()) return;
    if (w.tuner.RestartWanted()) {
        // The prompt first, then the window behind it disabled: the prompt is never without an owner.
        w.restartPrompt->ShowCentredOver(w);
        w.SetEnabled(false);
        return;
    }
    w.Terminate();
}

// While a notice or the restart prompt is up, or the exit steps run, the window cannot be closed
// (a close from the task bar still asks).
bool CloseRequested(MainWindow& w) { return w.enabled && !w.tuner.Exiting(); }

void Closed(MainWindow& w) {
    if (w.Terminated()) return;
    w.tuner.RunExitSteps();
    w.Terminate();
}

}  // namespace korvane::handlers
