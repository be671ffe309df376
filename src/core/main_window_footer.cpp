// Footer captions, the author link, and the background colour.
#include "core/main_window.h"

#include "core/colour_number.h"
#include "core/dialogs.h"

namespace korvane {

void MainWindow::RestoreFooter() {
    footerLine1.SetCaption(build.AboutCaption());
    footerLine2.SetCaption(L"Программа для быстрой настройки системы под SSD.");
    footerLine3.SetCaption(L"Ctrl+A - выделить всё.Ctrl+Z - сбросить всё.F1 - справка.");
}

void MainWindow::MouseMove() { RestoreFooter(); }

void MainWindow::AboutHover() { footerLine3.SetCaption(L"Переход на сайт автора программы."); }

void MainWindow::AboutLeave() { RestoreFooter(); }

void MainWindow::AboutClick() { authorPageAction.Click(); }

namespace {
const wchar_t* const kColourFile = L"Color";
}  // namespace

void MainWindow::LoadColour() {
    FileApi& files = platform.files;
    if (!files.FileExists(kColourFile)) return;
    Bytes content;
    Str reason;
    if (!files.ReadAll(kColourFile, kColourFileReadLimit, &content, &reason)) throw FileError(reason);
    const std::int32_t value = ReadColourNumber(content);
    // The colour dialog only ever writes plain RGB values; anything else (system-colour
    // indices, palette entries) was typed by hand and would draw unpredictably: stay white.
    if (!IsPlainColour(value)) return;
    SetColor(static_cast<std::uint32_t>(value));
}

void MainWindow::MouseDown(MouseButton button) {
    if (button != MouseButton::Middle) return;
    std::optional<std::uint32_t> chosen = ui.ChooseColour(lastChosenColour);
    if (!chosen) return;
    lastChosenColour = *chosen;
    SetColor(*chosen);
    for (Form* dialog : std::initializer_list<Form*>{restartPrompt, appliedNotice, saveLoadNotice, damagedSaveNotice})
        if (dialog) dialog->SetColor(*chosen);
    try {
        Str reason;
        if (!platform.files.WriteAll(kColourFile, WriteColourNumber(static_cast<std::int32_t>(*chosen)), &reason))
            throw FileError(reason);
    } catch (const Exception& e) {
        ReportError(e);
    }
}

}  // namespace korvane
