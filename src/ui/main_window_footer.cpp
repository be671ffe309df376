// Footer captions, the author link, and the background colour.
#include "ui/colour_number.h"
#include "ui/window_texts.h"
#include "ui/dialogs.h"
#include "ui/main_window_handlers.h"

namespace korvane {

void MainWindow::RestoreFooter() {
    footerLine1.SetCaption(AboutCaption(tuner.build));
    footerLine2.SetCaption(texts::kTagline);
    footerLine3.SetCaption(texts::kKeysHint);
    ShowSourceFact({});
}

namespace handlers {

void AboutHover(MainWindow& w) { w.footerLine3.SetCaption(texts::kAuthorPageLine); }

void AboutClick(MainWindow& w) { w.authorPageAction.Click(); }

void OpenAuthorPage(MainWindow& w) {
    if (const auto line = w.tuner.OpenAuthorPage()) ShowLine(w, *line);
}

namespace {
const wchar_t* const kColourFile = L"Color";
}  // namespace

void LoadColour(MainWindow& w) {
    FileApi& files = w.tuner.platform.files;
    if (!files.FileExists(kColourFile)) return;
    Bytes content;
    Str reason;
    if (!files.ReadAll(kColourFile, kColourFileReadLimit, &content, &reason)) throw FileError(reason);
    const std::int32_t value = ReadColourNumber(content);
    // The colour dialog only ever writes plain RGB values; anything else (system-colour
    // indices, palette entries) was typed by hand and would draw unpredictably: stay white.
    if (!IsPlainColour(value)) return;
    w.SetColor(static_cast<std::uint32_t>(value));
}

void MouseDown(MainWindow& w, MouseButton button) {
    if (button != MouseButton::Middle) return;
    std::optional<std::uint32_t> chosen = w.ui.ChooseColour(w.lastChosenColour);
    if (!chosen) return;
    w.lastChosenColour = *chosen;
    w.SetColor(*chosen);
    for (Form* dialog : std::initializer_list<Form*>{w.restartPrompt, w.appliedNotice, w.saveLoadNotice,
                                                     w.damagedSaveNotice, w.noWayBackNotice, w.restoreFileNotice})
        if (dialog) dialog->SetColor(*chosen);
    Str reason;
    if (!w.tuner.platform.files.WriteAll(kColourFile, WriteColourNumber(static_cast<std::int32_t>(*chosen)), &reason))
        w.ReportError(FileError(reason));
}

}  // namespace handlers

}  // namespace korvane
