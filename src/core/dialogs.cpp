#include "core/dialogs.h"

#include "core/Unit1.h"

namespace korvane {

namespace {
constexpr unsigned kEwxRebootForce = 6;       // EWX_REBOOT | EWX_FORCE
constexpr unsigned kCommandsGraceMs = 30000;  // how long "Да" lets started commands finish
}  // namespace

TDialogForm::TDialogForm(TForm1& main, const char* name, const Str& text, int labelHeight)
    : Form(main.ui, name), main(main) {
    dialog = true;
    clientWidth = 310;
    clientHeight = 75;
    Label1.caption = text;
    Label1.autoSize = false;
    Label1.font = FontSpec{L"Arial", 9, kColorBlack, true};
    Label1.SetBounds(0, 15, 310, labelHeight);
    Add(Label1);
}

void TDialogForm::AddButton(Button& b, int left, const Str& caption) {
    b.caption = caption;
    b.font = FontSpec{L"Arial", 9, kColorBlack, true};
    b.SetBounds(left, 40, 77, 23);
    Add(b);
}

void TDialogForm::FormCreate() {
    SetColor(main.color);
    for (Control* c : controls) c->SetFontSize(10);
    Label1.SetBounds(0, Label1.top, clientWidth, Label1.height);
    Label1.SetCentred(true);
}

TForm3::TForm3(TForm1& main) : TDialogForm(main, "Form3", L"Выполнить перезагрузку сейчас ?", 25) {
    AddButton(Button1, 76, L"Да");
    AddButton(Button2, 157, L"Нет");
    Button1.onClick = [this] { Button1Click(); };
    Button2.onClick = [this] { Button2Click(); };
    // One of the two answers has to be given.
    onCloseQuery = [] { return false; };
}

void TForm3::Button1Click() {
    main.Terminate();
    // The exit commands were started just before; a forced restart would cut them off.
    main.platform.processes.WaitForStarted(kCommandsGraceMs);
    main.platform.system.ExitWindowsPrivileged(kEwxRebootForce);
}

void TForm3::Button2Click() { main.Terminate(); }

TNoticeForm::TNoticeForm(TForm1& main, const char* name, const Str& text, const Str& ok)
    : TDialogForm(main, name, text, 26) {
    AddButton(Button1, 116, ok);
    Button1.isDefault = true;
    Button1.onClick = [this] { Button1Click(); };
    Label1.onClick = [this] { Button1Click(); };
    onClick = [this] { Button1Click(); };
    onKeyPress = [this](wchar_t ch) { FormKeyPress(ch); };
    // Alt+F4 still asks a dialog without a close button to close: dismiss as the button does.
    onCloseQuery = [this] {
        Button1Click();
        return false;
    };
}

void TNoticeForm::Button1Click() {
    // The owner is enabled before its dialog hides, or Windows activates another application.
    main.SetEnabled(true);
    Hide();
    main.Focus();
}

void TNoticeForm::FormKeyPress(wchar_t ch) {
    if (ch == 32) Button1.Click();
}

TForm4::TForm4(TForm1& main) : TNoticeForm(main, "Form4", L"Изменения успешно применены !", L"ОК") {}

void TForm4::Button1Click() {
    TNoticeForm::Button1Click();
    main.PendingChanges = 0;
}

TForm5::TForm5(TForm1& main) : TNoticeForm(main, "Form5", L"Состояние опций успешно сохранено.", L"ОК") {}

TForm6::TForm6(TForm1& main) : TNoticeForm(main, "Form6", L"Файл сохранения повреждён.", L"OK") {}

}  // namespace korvane
