// What the main window shows of the engine (Sync, the source fact), its notices, its error guard
// and its end: what every part of the window calls, calling none of them.
#include "ui/main_window.h"
#include "ui/window_texts.h"

namespace korvane {

Str AboutCaption(const BuildInfo& build) {
    return Str(L"Korvane ") + (build.is32 ? L"x32" : L"x64") + texts::kAboutVersion + kVersion + texts::kAboutAuthor;
}

Str DefaultErrorText(const Str& message) {
    if (!message.empty() && message.back() > L'.') return message + L".";
    return message;
}

void MainWindow::Sync() {
    const SystemState& s = tuner.state();
    for (const OptionInfo& row : kCatalogue) {
        Box(row.option).SetChecked(tuner.plan().Ticked(row.option));
        Box(row.option).SetEnabled(s.Available(row.option));
    }
    defragLink.SetEnabled(s.defragScheduleOffered);
    removePageFileLink.SetEnabled(tuner.PageFileRemovalOffered());
    enableAhciLink.SetEnabled(tuner.AhciOffered());
    trimQueryOutput.lines = s.trimAnswer;
    controllerKeyNames.lines = s.controllerKeys;
}

void MainWindow::ShowSourceFact(const Str& fact) {
    if (fact.empty()) {
        sourceFact.SetVisible(false);
        return;
    }
    const int two = fact.find(L'\n') == Str::npos ? 0 : 1;
    sourceFact.SetCaption(fact);
    sourceFact.SetBounds(kSourceFactLeft, kSourceFactTop[two], kSourceFactWidth, kSourceFactHeight[two]);
    sourceFact.SetVisible(true);
}

void MainWindow::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    ui.Quit();
}

bool MainWindow::Guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const Exception& e) {
        ui.MessageBoxOk(e.Message() + texts::kWillClose, L"Korvane");
    } catch (const std::bad_alloc&) {
        ui.MessageBoxOk(texts::kOutOfMemory, L"Korvane");
    }
    Terminate();
    return false;
}

void MainWindow::ReportError(const Exception& e) {
    ui.DefaultErrorBox(DefaultErrorText(e.Message()), ApplicationTitle(tuner.platform.system.ProgramPath()));
}

void MainWindow::ShowNotice(Form& notice) {
    SetEnabled(false);
    notice.ShowCentredOver(*this);
}

}  // namespace korvane
