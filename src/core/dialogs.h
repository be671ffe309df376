// The restart prompt (Unit3) and the three notices (Unit4 to Unit6).
#pragma once
#include "core/controls.h"

namespace korvane {

class TForm1;

// What the four small dialogs share: 310 x 75, fixed dialog frame, Label1 across the width.
class TDialogForm : public Form {
public:
    TDialogForm(TForm1& main, const char* name, const Str& text, int labelHeight);
    TForm1& main;
    Label Label1{*this, "Label1"};
    void FormCreate();

protected:
    void AddButton(Button& b, int left, const Str& caption);
};

class TForm3 : public TDialogForm {
public:
    explicit TForm3(TForm1& main);
    Button Button1{*this, "Button1"}, Button2{*this, "Button2"};
    void Button1Click();  // "Да": restart
    void Button2Click();  // "Нет": end
};

// Form4, Form5 and Form6: one button that dismisses the notice.
class TNoticeForm : public TDialogForm {
public:
    TNoticeForm(TForm1& main, const char* name, const Str& text, const Str& ok);
    Button Button1{*this, "Button1"};
    virtual void Button1Click();
    void FormKeyPress(wchar_t ch);
};

class TForm4 : public TNoticeForm {
public:
    explicit TForm4(TForm1& main);
    void Button1Click() override;
};

class TForm5 : public TNoticeForm {
public:
    explicit TForm5(TForm1& main);
};

class TForm6 : public TNoticeForm {
public:
    explicit TForm6(TForm1& main);
};

}  // namespace korvane
