// The model's changes mirrored into the windows (ViewSink); the boxes, the colour dialog and the
// text measure (UiApi); and the lookups, focus and hover that the message handling uses.
#include "win/window_layer.h"

#include <commdlg.h>

#include "win/system_library.h"
#include "win/win_shell.h"

namespace korvane::win {

namespace {

// A link counts even with no handler set, since it too must receive the mouse. LabelWindow::Style
// turns the answer into SS_NOTIFY.
bool HasMouseHandlers(const Control& c) {
    return c.link || c.onClick || c.onMouseMove || c.onMouseLeave || c.onMouseDown;
}

RECT RectInParent(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    // Two points are the rectangle's two corners, so the one call turns screen coordinates into
    // the parent's client coordinates, which InvalidateRect expects.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

DWORD LabelWindow::Style() const {
    auto* l = static_cast<Label*>(model);
    // Without SS_NOTIFY a label is transparent to the mouse: the form gets it (the hover marker).
    // SS_CENTER would wrap a caption that reaches the width: a centred label draws itself on one
    // line (WM_DRAWITEM).
    return SS_NOPREFIX | (l->centred ? SS_OWNERDRAW : SS_LEFTNOWORDWRAP) | (HasMouseHandlers(*model) ? SS_NOTIFY : 0);
}

DWORD MemoWindow::Style() const {
    bool scroll = static_cast<Memo*>(model)->scrollBar;
    return ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | (scroll ? WS_VSCROLL : 0);
}

// Compares handles of this form's own children only; the form's own handle or a foreign one gives
// null.
ChildWindow* FormWindow::Find(HWND h) const {
    for (const auto& c : children)
        if (c->hwnd == h) return c.get();
    return nullptr;
}

// Anything not derived from the caught types passes through. The bad_alloc handler must stay ahead
// of std::exception, its base class, or it would never be reached.
void WindowLayer::Guard(const std::function<void()>& work) {
    try {
        work();
    } catch (const Exception& e) {
        if (reportError_) reportError_(e);
    } catch (const std::bad_alloc&) {
        // Never unwind through Windows' frames: report as any other error and carry on.
        if (reportError_) reportError_(Exception(L"Out of memory"));
    } catch (const std::exception& e) {
        if (reportError_) reportError_(Exception(Utf8ToStr(e.what())));
    }
}

HWND WindowLayer::MainWindow() const { return g_mainWindow; }

// Forms are matched by address. Null means the form has no window yet, and the ViewSink methods
// then drop the change.
FormWindow* WindowLayer::Find(Form& form) {
    for (auto& f : forms_)
        if (f->model == &form) return f.get();
    return nullptr;
}

FormWindow* WindowLayer::FormOf(HWND hwnd) {
    for (auto& f : forms_)
        if (f->hwnd == hwnd) return f.get();
    return nullptr;
}

// Each face, size and charset combination is created once and the handle shared by every control
// that asks for it, so a caller must not delete it.
HFONT WindowLayer::Font(const FontSpec& spec) {
    auto key = std::make_tuple(spec.face, spec.points, spec.russian);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    LOGFONTW lf{};
    // A negative height asks for the character height without internal leading. 9 points give -12
    // at 96 dpi and -18 at 144 dpi.
    lf.lfHeight = -MulDiv(spec.points, dpi_, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = spec.russian ? RUSSIAN_CHARSET : ANSI_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    lstrcpynW(lf.lfFaceName, spec.face.c_str(), LF_FACESIZE);
    HFONT f = CreateFontIndirectW(&lf);
    fonts_[key] = f;
    return f;
}

void WindowLayer::CentreOver(FormWindow& fw, HWND over) {
    RECT o, w;
    // A minimised window's rectangle lies off the screen, so it is no use for centring; the work
    // area of the primary monitor serves instead.
    if (over && IsWindowVisible(over) && !IsIconic(over)) {
        GetWindowRect(over, &o);
    } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &o, 0);
    }
    GetWindowRect(fw.hwnd, &w);
    int width = w.right - w.left, height = w.bottom - w.top;
    // With the outer span from 100 to 900 and a window 300 wide, x is 100 + (800 - 300) / 2 = 350.
    int x = o.left + ((o.right - o.left) - width) / 2;
    int y = o.top + ((o.bottom - o.top) - height) / 2;
    SetWindowPos(fw.hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Tries the remembered control, then the first tab stop, then the form itself, so that keystrokes
// still reach this window when no control can take them.
void WindowLayer::RestoreFocus(FormWindow& fw) {
    HWND target = fw.lastFocus;
    if (!target || !IsWindow(target) || !IsWindowVisible(target) || !IsWindowEnabled(target))
        target = GetNextDlgTabItem(fw.hwnd, nullptr, FALSE);
    if (target && !IsWindowEnabled(target)) target = nullptr;
    SetFocus(target ? target : fw.hwnd);
}

void WindowLayer::LeaveHovered(FormWindow& fw) {
    ChildWindow* left = fw.hovered;
    // Cleared before the handler runs, so a nested call made from within it finds nothing hovered
    // and the leave is not delivered twice.
    fw.hovered = nullptr;
    if (left && left->model->onMouseLeave) Guard(left->model->onMouseLeave);
}

void WindowLayer::PlaceChild(ChildWindow& cw, bool repaintOldArea) {
    // Must be read before MoveWindow, after which the old position is gone.
    RECT old = RectInParent(cw.hwnd);
    Control& c = *cw.model;
    // The model's bounds are in 96 dpi units: a left of 10 becomes pixel 15 at 144 dpi.
    MoveWindow(cw.hwnd, Scale(c.left), Scale(c.top), Scale(c.width), Scale(c.height), TRUE);
    // A label that shrank or moved leaves its old text on the form's background.
    if (repaintOldArea) InvalidateRect(GetParent(cw.hwnd), &old, TRUE);
}

// ---- UiApi

void WindowLayer::MessageBoxOk(const Str& text, const Str& title) {
    // The box runs its own message loop until it is closed, so other handlers of this thread can
    // run before the call returns.
    HWND owner = MainWindow() && IsWindowVisible(MainWindow()) ? MainWindow() : nullptr;
    MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK);
}

void WindowLayer::DefaultErrorBox(const Str& text, const Str& title) {
    HWND owner = MainWindow() && IsWindowVisible(MainWindow()) ? MainWindow() : nullptr;
    MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

std::optional<std::uint32_t> WindowLayer::ChooseColour(std::uint32_t initial) {
    // Static because the dialog writes the user's custom colours back here, which keeps them for
    // the next opening while the program runs.
    static COLORREF custom[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                  0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = MainWindow();
    cc.rgbResult = initial;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    using Fn = BOOL(WINAPI*)(CHOOSECOLORW*);
    auto chooseColor = SystemFunction<Fn>(L"comdlg32.dll", "ChooseColorW");
    // Cancelling and a dialog function that can't be loaded look the same to the caller: no
    // colour.
    if (!chooseColor || !chooseColor(&cc)) return std::nullopt;
    return static_cast<std::uint32_t>(cc.rgbResult);
}

int WindowLayer::MeasureText(const Str& text, const FontSpec& font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font(font));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // The shared font has to be out of the device context before that is released.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Back from device pixels to the model's units: 150 pixels at 144 dpi are 100.
    return MulDiv(size.cx, 96, dpi_);
}

void WindowLayer::Quit() { PostQuitMessage(0); }

// To the main window, which every loop of this thread dispatches to (modal ones too); a thread
// message would be lost in a message box's loop.
void WindowLayer::Post(std::function<void()> work) {
    // On the heap because the work outlives this call. A successful post hands ownership to the
    // message's receiver; otherwise it is deleted here and the work never runs.
    auto* posted = new std::function<void()>(std::move(work));
    if (!MainWindow() || !PostMessageW(MainWindow(), kPostedWork, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

// ---- ViewSink

void WindowLayer::ControlChanged(Control& control, Prop what) {
    FormWindow* fw = Find(control.owner);
    ChildWindow* cw = nullptr;
    if (fw)
        for (auto& c : fw->children)
            if (c->model == &control) cw = c.get();
    if (!cw) return;
    switch (what) {
        case Prop::Caption:
            SetWindowTextW(cw->hwnd, control.caption.c_str());
            if (control.kind == ControlKind::Label) InvalidateRect(cw->hwnd, nullptr, TRUE);
            break;
        case Prop::Checked:
            // A BS_CHECKBOX button doesn't toggle itself: the click goes to the model, and the
            // tick changes only when the model reports back here. BM_SETCHECK raises no click, so
            // this can't loop.
            SendMessageW(cw->hwnd, BM_SETCHECK, static_cast<CheckBox&>(control).checked ? BST_CHECKED : BST_UNCHECKED,
                         0);
            break;
        case Prop::Enabled: EnableWindow(cw->hwnd, control.enabled); break;
        case Prop::Visible: ShowWindow(cw->hwnd, control.visible ? SW_SHOWNA : SW_HIDE); break;
        case Prop::Bounds: PlaceChild(*cw, control.kind == ControlKind::Label); break;
        case Prop::Font: SendMessageW(cw->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font(control.font)), TRUE); break;
        case Prop::Alignment: {
            LONG_PTR s = GetWindowLongPtrW(cw->hwnd, GWL_STYLE);
            // The type is a number, not separate flags, so the old one must be cleared first.
            // SS_LEFTNOWORDWRAP (0x0C) ORed onto SS_OWNERDRAW (0x0D) would stay 0x0D, and the
            // label would remain owner-drawn. The bits outside the mask, such as visibility, are
            // kept.
            SetWindowLongPtrW(cw->hwnd, GWL_STYLE, (s & ~static_cast<LONG_PTR>(SS_TYPEMASK | SS_NOTIFY)) | cw->Style());
            InvalidateRect(cw->hwnd, nullptr, TRUE);
            break;
        }
    }
}

void WindowLayer::FormChanged(Form& form, FormProp what) {
    FormWindow* fw = Find(form);
    if (!fw) return;
    switch (what) {
        case FormProp::Enabled: {
            HWND focus = GetFocus();
            // Noted before EnableWindow, because disabling the form takes the focus away from its
            // child. RestoreFocus uses it later.
            if (!form.enabled && focus && IsChild(fw->hwnd, focus)) fw->lastFocus = focus;
            EnableWindow(fw->hwnd, form.enabled);
            break;
        }
        case FormProp::Color: {
            HBRUSH old = fw->brush;
            // The new brush is in place before the old one is deleted, so the field never holds a
            // dead handle.
            fw->brush = CreateSolidBrush(form.color);
            if (old) DeleteObject(old);
            RedrawWindow(fw->hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
            break;
        }
        case FormProp::Shown: {
            // A window already on screen is only brought forward and keeps the place the user gave
            // it.
            if (IsWindowVisible(fw->hwnd)) {
                SetForegroundWindow(fw->hwnd);
                BringWindowToTop(fw->hwnd);
                break;
            }
            // A form named in centredOver wins, and if it has no window the null leads to the work
            // area. With none named, the owner is used. This precedes ShowWindow so that the
            // window doesn't visibly jump.
            CentreOver(*fw, form.centredOver ? (Find(*form.centredOver) ? Find(*form.centredOver)->hwnd : nullptr)
                                             : GetWindow(fw->hwnd, GW_OWNER));
            ShowWindow(fw->hwnd, SW_SHOW);
            SetForegroundWindow(fw->hwnd);
            BringWindowToTop(fw->hwnd);
            fw->everShown = true;
            break;
        }
        case FormProp::Hidden: {
            if (!IsWindowVisible(fw->hwnd)) break;
            // Hiding the active window while its owner is disabled would hand the activation to
            // another application: let the owner take it, then put its enabled state back.
            HWND owner = GetWindow(fw->hwnd, GW_OWNER);
            bool ownerDisabled = owner && !IsWindowEnabled(owner);
            if (ownerDisabled) EnableWindow(owner, TRUE);
            ShowWindow(fw->hwnd, SW_HIDE);
            if (ownerDisabled) {
                FormWindow* o = FormOf(owner);
                // Follows the model's current flag rather than the state found earlier, as
                // handlers run during the hiding may have changed it.
                if (o && !o->model->enabled) EnableWindow(owner, FALSE);
            }
            break;
        }
        case FormProp::Focus: {
            if (!IsWindowVisible(fw->hwnd)) break;
            SetForegroundWindow(fw->hwnd);
            SetActiveWindow(fw->hwnd);
            BringWindowToTop(fw->hwnd);
            // Comes last, after activation, so that its choice of control is the one that stands.
            RestoreFocus(*fw);
            break;
        }
    }
}

}  // namespace korvane::win
