// A small window library for the model of ui/controls.h: one real Win32 window per
// model form and control, message handling turned into the model's handlers, and the
// model's changes mirrored back into the windows (ViewSink).
#pragma once
#include "win/win.h"

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "ui/controls.h"
#include "engine/errors.h"

namespace korvane::win {

class WindowLayer;
struct FormWindow;

// What every child window shares; one small struct per control kind below.
struct ChildWindow {
    virtual ~ChildWindow() = default;
    Control* model = nullptr;
    FormWindow* form = nullptr;
    HWND hwnd = nullptr;
    bool tracking = false;  // TME_LEAVE armed
    bool pressed = false;   // left button went down here (label clicks)

    virtual const wchar_t* ClassName() const = 0;
    virtual DWORD Style() const = 0;
    // BN_CLICKED from a button-class child.
    virtual void Clicked() {}
};

struct CheckBoxWindow : ChildWindow {
    const wchar_t* ClassName() const override { return L"BUTTON"; }
    DWORD Style() const override { return BS_CHECKBOX | WS_TABSTOP; }
    void Clicked() override { static_cast<CheckBox*>(model)->Click(); }
};

struct ButtonWindow : ChildWindow {
    const wchar_t* ClassName() const override { return L"BUTTON"; }
    DWORD Style() const override {
        return (static_cast<Button*>(model)->isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
    }
    void Clicked() override { static_cast<Button*>(model)->Click(); }
};

struct LabelWindow : ChildWindow {
    const wchar_t* ClassName() const override { return L"STATIC"; }
    DWORD Style() const override;
};

struct MemoWindow : ChildWindow {
    const wchar_t* ClassName() const override { return L"EDIT"; }
    DWORD Style() const override;
};

// Creation arguments of a form's window.
struct FormArgs {
    Form* model = nullptr;
    HWND owner = nullptr;  // dialogs: the main window
};

struct FormWindow {
    Form* model = nullptr;
    HWND hwnd = nullptr;
    HBRUSH brush = nullptr;
    HWND lastFocus = nullptr;  // the control that gets the focus back on activation
    bool pressed = false;      // background press, for Form::onClick
    bool everShown = false;
    // The child the pointer was last over. Wine may deliver a child's WM_MOUSELEAVE after the next
    // child's WM_MOUSEMOVE; Windows' order (leave, then move) is restored from this.
    ChildWindow* hovered = nullptr;
    std::vector<std::unique_ptr<ChildWindow>> children;
    ChildWindow* Find(HWND h) const;
};

// The message that carries work posted from another thread (lParam: a std::function<void()>*).
constexpr UINT kPostedWork = WM_APP + 1;

class WindowLayer : public UiApi, public ViewSink {
public:
    WindowLayer(HINSTANCE instance, std::function<void(const Exception&)> reportError);
    ~WindowLayer() override;

    // Creates the form's window and its children from the model, hidden, and attaches this sink.
    FormWindow& Create(const FormArgs& args);
    FormWindow* Find(Form& form);
    FormWindow* FormOf(HWND hwnd);

    // The main window: centred on the screen, shown, focus on the model's active control.
    void ShowMain(Form& form);
    // GetMessage loop with keyboard routing and dialog navigation; returns WM_QUIT's code.
    int Run();

    // Runs a model handler; a korvane::Exception that escapes it is reported and the program carries on.
    void Guard(const std::function<void()>& work);

    // UiApi
    void MessageBoxOk(const Str& text, const Str& title) override;
    void DefaultErrorBox(const Str& text, const Str& title) override;
    std::optional<std::uint32_t> ChooseColour(std::uint32_t initial) override;
    int MeasureText(const Str& text, const FontSpec& font) override;
    void Quit() override;
    void Post(std::function<void()> work) override;

    // ViewSink
    void ControlChanged(Control& control, Prop what) override;
    void FormChanged(Form& form, FormProp what) override;

    int Scale(int v) const { return MulDiv(v, dpi_, 96); }

    LRESULT FormProc(FormWindow& fw, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT ChildProc(ChildWindow& cw, UINT msg, WPARAM wp, LPARAM lp);

private:
    HFONT Font(const FontSpec& spec);
    void PlaceChild(ChildWindow& cw, bool repaintOldArea);
    void RouteKey(const MSG& msg);
    void CentreOver(FormWindow& fw, HWND over);
    void RestoreFocus(FormWindow& fw);
    // The hovered child's leave, once, before the pointer's next move elsewhere is handled.
    void LeaveHovered(FormWindow& fw);
    HWND MainWindow() const;

    HINSTANCE instance_;
    std::function<void(const Exception&)> reportError_;
    int dpi_ = 96;
    std::vector<std::unique_ptr<FormWindow>> forms_;
    std::map<std::tuple<Str, int, bool>, HFONT> fonts_;
};

}  // namespace korvane::win
