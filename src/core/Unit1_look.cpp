// Footer captions, the author link, and the background colour.
#include "core/Unit1.h"

#include "core/colour_number.h"
#include "core/dialogs.h"

namespace korvane {

void TForm1::RestoreFooter() {
    Label1.SetCaption(build.AboutCaption());
    Label2.SetCaption(L"Программа для быстрой настройки системы под SSD.");
    Label6.SetCaption(L"Ctrl+A - выделить всё.Ctrl+Z - сбросить всё.F1 - справка.");
}

void TForm1::FormMouseMove() { RestoreFooter(); }

void TForm1::Label1MouseMove() { Label6.SetCaption(L"Переход на сайт автора программы."); }

void TForm1::Label1MouseLeave() { RestoreFooter(); }

void TForm1::Label1Click() { Button3.Click(); }

namespace {
const wchar_t* const kColourFile = L"Color";
}  // namespace

void TForm1::LoadColour() {
    FileApi& files = platform.files;
    if (!files.FileExists(kColourFile)) return;
    Bytes content;
    Str reason;
    if (!files.ReadAll(kColourFile, kColourFileReadLimit, &content, &reason)) throw EInOutError(reason);
    const std::int32_t value = ReadColourNumber(content);
    // The colour dialog only ever writes plain RGB values; anything else (system-colour
    // indices, palette entries) was typed by hand and would draw unpredictably: stay white.
    if (!IsPlainColour(value)) return;
    SetColor(static_cast<std::uint32_t>(value));
}

void TForm1::FormMouseDown(MouseButton button) {
    if (button != MouseButton::Middle) return;
    std::optional<std::uint32_t> chosen = ui.ChooseColour(lastChosenColour);
    if (!chosen) return;
    lastChosenColour = *chosen;
    SetColor(*chosen);
    for (Form* dialog : std::initializer_list<Form*>{Form3, Form4, Form5, Form6})
        if (dialog) dialog->SetColor(*chosen);
    try {
        Str reason;
        if (!platform.files.WriteAll(kColourFile, WriteColourNumber(static_cast<std::int32_t>(*chosen)), &reason))
            throw EInOutError(reason);
    } catch (const Exception& e) {
        ReportError(e);
    }
}

}  // namespace korvane
