// The window model: forms and controls as plain data with their event handlers.
// The Win32 layer mirrors every change into a real child window through ViewSink
// and turns window messages into the handlers below; tests use the model alone.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include "engine/text.h"

namespace korvane {

enum class MouseButton { Left, Right, Middle };
enum class ControlKind { CheckBox, Label, Button, Memo };
enum class Prop { Caption, Checked, Enabled, Visible, Bounds, Font, Alignment };
enum class FormProp { Enabled, Color, Shown, Hidden, Focus };

enum : std::uint32_t { kColorWhite = 0xFFFFFF, kColorBlack = 0, kColorNavy = 0x800000 };

struct FontSpec {
    Str face = L"Arial";
    int points = 10;
    std::uint32_t color = kColorBlack;
    bool russian = true;  // RUSSIAN_CHARSET, else the Western one
};

class Control;
class Form;

class ViewSink {
public:
    virtual ~ViewSink() = default;
    virtual void ControlChanged(Control& control, Prop what) = 0;
    virtual void FormChanged(Form& form, FormProp what) = 0;
};

class UiApi {
public:
    virtual ~UiApi() = default;
    virtual void MessageBoxOk(const Str& text, const Str& title) = 0;
    // The default error report of unguarded handlers: text, application title, error icon.
    virtual void DefaultErrorBox(const Str& text, const Str& title) = 0;
    // The colour dialog opened on initial; nullopt when cancelled.
    virtual std::optional<std::uint32_t> ChooseColour(std::uint32_t initial) = 0;
    // Width in pixels (96 dpi) of a one-line caption in that font.
    virtual int MeasureText(const Str& text, const FontSpec& font) = 0;
    // Stops the message loop; the process then exits.
    virtual void Quit() = 0;
    // Runs work on the window's thread from its message loop; called from any thread. Work posted
    // after the loop has stopped never runs.
    virtual void Post(std::function<void()> work) = 0;
};

class Control {
public:
    Control(Form& owner, ControlKind kind, const char* name);
    virtual ~Control() = default;

    Form& owner;
    const ControlKind kind;
    const char* const name;
    Str caption;
    int left = 0, top = 0, width = 0, height = 0;
    bool enabled = true;
    bool visible = true;
    bool link = false;  // hand cursor; clicks count
    FontSpec font;
    int id = 0;  // window identifier, set by the form

    std::function<void()> onClick;
    std::function<void()> onMouseMove;
    std::function<void()> onMouseLeave;
    std::function<void(MouseButton)> onMouseDown;
    std::function<void(unsigned)> onKeyDown;
    std::function<void(wchar_t)> onKeyPress;

    void SetCaption(const Str& text);
    void SetEnabled(bool on);
    void SetVisible(bool on);
    void SetBounds(int l, int t, int w, int h);
    void SetLeft(int l) { SetBounds(l, top, width, height); }
    void SetTop(int t) { SetBounds(left, t, width, height); }
    void SetFontSize(int points);

protected:
    void Notify(Prop what);
};

class CheckBox : public Control {
public:
    CheckBox(Form& owner, const char* name) : Control(owner, ControlKind::CheckBox, name) {}
    bool checked = false;
    // Shows a state; set from code it runs no click handling (the window syncs boxes from the engine).
    void SetChecked(bool on);
    // The user's click (mouse or Space): the click handling decides the new state, else it toggles.
    void Click() {
        if (onClick)
            onClick();
        else
            SetChecked(!checked);
    }
};

class Label : public Control {
public:
    Label(Form& owner, const char* name) : Control(owner, ControlKind::Label, name) {}
    bool autoSize = true;
    bool centred = false;
    void SetCentred(bool on);
    // Sizes itself to its caption when autoSize is on.
    void Resize();
};

class Button : public Control {
public:
    Button(Form& owner, const char* name) : Control(owner, ControlKind::Button, name) {}
    bool isDefault = false;
    void Click() {
        if (onClick) onClick();
    }
};

class Memo : public Control {
public:
    Memo(Form& owner, const char* name) : Control(owner, ControlKind::Memo, name) {}
    std::vector<Str> lines;
    bool scrollBar = false;  // a vertical scroll bar
};

class Form {
public:
    Form(UiApi& ui, const char* name) : ui(ui), name(name) {}
    virtual ~Form() = default;

    UiApi& ui;
    const char* const name;
    ViewSink* sink = nullptr;
    Str caption = L"Korvane";
    int clientWidth = 0, clientHeight = 0;
    std::uint32_t color = kColorWhite;
    bool enabled = true;
    bool shown = false;
    bool dialog = false;  // fixed dialog frame without system menu
    Control* activeControl = nullptr;
    std::vector<Control*> controls;  // creation order, which is the keyboard order

    std::function<void()> onMouseMove;
    std::function<void(MouseButton)> onMouseDown;
    std::function<void(unsigned)> onKeyDown;
    std::function<void(wchar_t)> onKeyPress;
    std::function<void()> onClick;       // click on the form's own background
    std::function<bool()> onCloseQuery;  // close request (close button, Alt+F4): true lets it go on
    std::function<void()> onClose;
    // Items the window's system menu gets after its own (id a multiple of 16, below 0xF000).
    struct MenuItem {
        unsigned id;
        Str text;
    };
    std::vector<MenuItem> systemMenu;
    std::function<void(unsigned)> onSystemCommand;

    void SetEnabled(bool on);
    void SetColor(std::uint32_t c);
    // Modeless, placed centred over the other form at every showing.
    void ShowCentredOver(Form& over);
    void Hide();
    // Activates the form; focus goes back to its active control.
    void Focus();
    Form* centredOver = nullptr;

protected:
    void Add(Control& c) {
        c.id = 100 + static_cast<int>(controls.size());
        controls.push_back(&c);
    }
};

}  // namespace korvane
