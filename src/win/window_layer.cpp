// The windows made from the model's forms and controls, their messages turned into the model's
// handlers, and the message loop.
#include "win/window_layer.h"

namespace korvane::win {

namespace {

const wchar_t kFormClass[] = L"KorvaneForm";
constexpr UINT kDmGetDefId = WM_USER + 0;  // DM_GETDEFID
constexpr WORD kDcHasDefId = 0x534B;       // DC_HASDEFID

WindowLayer* g_layer = nullptr;

LRESULT CALLBACK FormWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* fw = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        fw->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(fw));
    }
    auto* fw = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!fw || !g_layer) return DefWindowProcW(hwnd, msg, wp, lp);
    return g_layer->FormProc(*fw, msg, wp, lp);
}

struct Subclassed {
    ChildWindow* child;
    WNDPROC base;
};

// The original window procedures of the subclassed children, by window.
std::map<HWND, Subclassed>& SubclassTable() {
    static std::map<HWND, Subclassed> table;
    return table;
}

LRESULT CALLBACK ChildWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto it = SubclassTable().find(hwnd);
    if (it == SubclassTable().end()) return DefWindowProcW(hwnd, msg, wp, lp);
    return g_layer->ChildProc(*it->second.child, msg, wp, lp);
}

LRESULT CallBase(ChildWindow& cw, UINT msg, WPARAM wp, LPARAM lp) {
    return CallWindowProcW(SubclassTable()[cw.hwnd].base, cw.hwnd, msg, wp, lp);
}

MouseButton ButtonOf(UINT msg) {
    switch (msg) {
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: return MouseButton::Right;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: return MouseButton::Middle;
        default: return MouseButton::Left;
    }
}

bool InClient(HWND hwnd, LPARAM lp) {
    RECT r;
    GetClientRect(hwnd, &r);
    POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    return PtInRect(&r, p) != FALSE;
}

}  // namespace

WindowLayer::WindowLayer(HINSTANCE instance, std::function<void(const Exception&)> reportError)
    : instance_(instance), reportError_(std::move(reportError)) {
    g_layer = this;
    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (dpi_ <= 0) dpi_ = 96;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = FormWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kFormClass;
    RegisterClassExW(&wc);
}

WindowLayer::~WindowLayer() {
    for (auto& f : forms_)
        if (f->brush) DeleteObject(f->brush);
    for (auto& [key, font] : fonts_) DeleteObject(font);
    g_layer = nullptr;
}

FormWindow& WindowLayer::Create(const FormArgs& args) {
    forms_.push_back(std::make_unique<FormWindow>());
    FormWindow& fw = *forms_.back();
    Form& form = *args.model;
    fw.model = &form;
    fw.brush = CreateSolidBrush(form.color);

    DWORD style = form.dialog ? WS_POPUP | WS_CAPTION : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    DWORD exStyle = form.dialog ? WS_EX_DLGMODALFRAME : WS_EX_APPWINDOW;
    RECT r{0, 0, Scale(form.clientWidth), Scale(form.clientHeight)};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    CreateWindowExW(exStyle, kFormClass, form.caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                    r.bottom - r.top, args.owner, nullptr, instance_, &fw);
    if (!form.systemMenu.empty()) {
        HMENU menu = GetSystemMenu(fw.hwnd, FALSE);
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        for (const Form::MenuItem& item : form.systemMenu) AppendMenuW(menu, MF_STRING, item.id, item.text.c_str());
    }

    bool first = true;
    for (Control* c : form.controls) {
        std::unique_ptr<ChildWindow> cw;
        switch (c->kind) {
            case ControlKind::CheckBox: cw = std::make_unique<CheckBoxWindow>(); break;
            case ControlKind::Button: cw = std::make_unique<ButtonWindow>(); break;
            case ControlKind::Label: cw = std::make_unique<LabelWindow>(); break;
            case ControlKind::Memo: cw = std::make_unique<MemoWindow>(); break;
        }
        cw->model = c;
        cw->form = &fw;
        DWORD s = WS_CHILD | cw->Style() | (c->visible ? WS_VISIBLE : 0) | (c->enabled ? 0 : WS_DISABLED);
        if (first && (s & WS_TABSTOP)) {
            s |= WS_GROUP;
            first = false;
        }
        cw->hwnd =
            CreateWindowExW(c->kind == ControlKind::Memo ? WS_EX_CLIENTEDGE : 0, cw->ClassName(), c->caption.c_str(), s,
                            Scale(c->left), Scale(c->top), Scale(c->width), Scale(c->height), fw.hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(c->id)), instance_, nullptr);
        SendMessageW(cw->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c->font)), FALSE);
        if (c->kind == ControlKind::CheckBox)
            SendMessageW(cw->hwnd, BM_SETCHECK, static_cast<CheckBox*>(c)->checked ? BST_CHECKED : BST_UNCHECKED, 0);
        auto base = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(cw->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChildWndProc)));
        SubclassTable()[cw->hwnd] = Subclassed{cw.get(), base};
        fw.children.push_back(std::move(cw));
    }
    // A dialog's focus starts on its default button, else on its first button.
    for (auto& c : fw.children)
        if (c->model->kind == ControlKind::Button && c->model->visible &&
            (!fw.lastFocus || static_cast<Button*>(c->model)->isDefault))
            fw.lastFocus = c->hwnd;
    for (auto& c : fw.children)
        if (form.activeControl && c->model == form.activeControl) fw.lastFocus = c->hwnd;
    form.sink = this;
    return fw;
}

void WindowLayer::ShowMain(Form& form) {
    FormWindow* fw = Find(form);
    if (!fw) return;
    CentreOver(*fw, nullptr);
    if (form.activeControl)
        for (auto& c : fw->children)
            if (c->model == form.activeControl) fw->lastFocus = c->hwnd;
    ShowWindow(fw->hwnd, SW_SHOWNORMAL);
    UpdateWindow(fw->hwnd);
    SetForegroundWindow(fw->hwnd);
    RestoreFocus(*fw);
    fw->everShown = true;
    form.shown = true;
}

LRESULT WindowLayer::FormProc(FormWindow& fw, UINT msg, WPARAM wp, LPARAM lp) {
    Form& form = *fw.model;
    HWND hwnd = fw.hwnd;
    switch (msg) {
        case kPostedWork: {
            std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lp));
            Guard(*work);
            return 0;
        }
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wp), &r, fw.brush);
            return 1;
        }
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            ChildWindow* cw = item->CtlType == ODT_STATIC ? fw.Find(item->hwndItem) : nullptr;
            if (!cw) break;
            FillRect(item->hDC, &item->rcItem, fw.brush);
            HGDIOBJ oldFont =
                SelectObject(item->hDC, reinterpret_cast<HFONT>(SendMessageW(cw->hwnd, WM_GETFONT, 0, 0)));
            SetTextColor(item->hDC, cw->model->font.color);
            SetBkMode(item->hDC, TRANSPARENT);
            RECT r = item->rcItem;
            DrawTextW(item->hDC, cw->model->caption.c_str(), static_cast<int>(cw->model->caption.size()), &r,
                      DT_CENTER | DT_NOPREFIX | (cw->model->caption.find(L'\n') == Str::npos ? DT_SINGLELINE : 0));
            SelectObject(item->hDC, oldFont);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            ChildWindow* cw = fw.Find(reinterpret_cast<HWND>(lp));
            if (!cw || cw->model->kind == ControlKind::Memo) break;
            HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, cw->model->font.color);
            SetBkColor(dc, form.color);
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(fw.brush);
        }
        case WM_COMMAND: {
            // IDOK and IDCANCEL from the dialog manager (Enter, Esc) match no control id.
            ChildWindow* cw = fw.Find(reinterpret_cast<HWND>(lp));
            if (cw && HIWORD(wp) == BN_CLICKED && LOWORD(wp) == cw->model->id) Guard([cw] { cw->Clicked(); });
            return 0;
        }
        case kDmGetDefId:
            for (auto& c : fw.children)
                if (c->model->kind == ControlKind::Button && static_cast<Button*>(c->model)->isDefault)
                    return MAKELONG(c->model->id, kDcHasDefId);
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND f = GetFocus();
                if (f && IsChild(hwnd, f)) fw.lastFocus = f;
            } else if (!HIWORD(wp)) {
                RestoreFocus(fw);
            }
            return 0;
        case WM_CLOSE:
            Guard([&form] {
                if (!form.onCloseQuery || form.onCloseQuery()) {
                    if (form.onClose) form.onClose();
                }
            });
            return 0;
        case WM_SYSCOMMAND:
            for (const Form::MenuItem& item : form.systemMenu)
                if ((wp & 0xFFF0) == item.id) {
                    if (form.onSystemCommand) Guard([&form, &item] { form.onSystemCommand(item.id); });
                    return 0;
                }
            break;
        case WM_HELP: return TRUE;  // F1 is handled as a key; help must not open twice
        case WM_MOUSEMOVE:
            LeaveHovered(fw);
            if (form.onMouseMove) Guard(form.onMouseMove);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: {
            MouseButton b = ButtonOf(msg);
            if (form.onMouseDown) Guard([&form, b] { form.onMouseDown(b); });
            if (b == MouseButton::Left && form.onClick) {
                fw.pressed = true;
                SetCapture(hwnd);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            if (fw.pressed) {
                fw.pressed = false;
                ReleaseCapture();
                if (InClient(hwnd, lp) && form.onClick) Guard(form.onClick);
            }
            return 0;
        case WM_CAPTURECHANGED: fw.pressed = false; return 0;
        default: break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT WindowLayer::ChildProc(ChildWindow& cw, UINT msg, WPARAM wp, LPARAM lp) {
    Control& c = *cw.model;
    switch (msg) {
        case WM_GETDLGCODE: {
            LRESULT r = CallBase(cw, msg, wp, lp);
            // Ctrl+A and Ctrl+Z reach the control as characters, not as mnemonics.
            if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::Button) r |= DLGC_WANTCHARS;
            return r;
        }
        case WM_MOUSEMOVE:
            if (cw.form->hovered != &cw) {
                LeaveHovered(*cw.form);
                cw.form->hovered = &cw;
            }
            if (!cw.tracking) {
                TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, cw.hwnd, 0};
                cw.tracking = TrackMouseEvent(&t) != FALSE;
            }
            if (c.onMouseMove) Guard(c.onMouseMove);
            break;
        case WM_MOUSELEAVE:
            cw.tracking = false;
            if (cw.form->hovered == &cw) LeaveHovered(*cw.form);
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: {
            MouseButton b = ButtonOf(msg);
            if (c.onMouseDown) Guard([&c, b] { c.onMouseDown(b); });
            // A label's click is press and release on the same label.
            if (c.kind == ControlKind::Label && b == MouseButton::Left) {
                cw.pressed = true;
                SetCapture(cw.hwnd);
                return 0;
            }
            if (c.kind == ControlKind::Label) return 0;
            break;
        }
        case WM_LBUTTONUP:
            if (c.kind == ControlKind::Label) {
                if (cw.pressed) {
                    cw.pressed = false;
                    ReleaseCapture();
                    if (InClient(cw.hwnd, lp) && c.onClick) Guard(c.onClick);
                }
                return 0;
            }
            break;
        case WM_CAPTURECHANGED:
            if (c.kind == ControlKind::Label) cw.pressed = false;
            break;
        case WM_SETCURSOR:
            if (c.link) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        default: break;
    }
    return CallBase(cw, msg, wp, lp);
}

void WindowLayer::RouteKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN && msg.message != WM_CHAR) return;
    for (auto& f : forms_) {
        Control* target = nullptr;
        if (ChildWindow* cw = f->Find(msg.hwnd)) {
            target = cw->model;
        } else if (f->hwnd != msg.hwnd) {
            continue;
        }
        auto keyDown = target ? target->onKeyDown : f->model->onKeyDown;
        auto keyPress = target ? target->onKeyPress : f->model->onKeyPress;
        if (msg.message == WM_CHAR) {
            if (keyPress) Guard([&] { keyPress(static_cast<wchar_t>(msg.wParam)); });
        } else if (keyDown) {
            Guard([&] { keyDown(static_cast<unsigned>(msg.wParam & 0xFFFF)); });
        }
        return;
    }
}

int WindowLayer::Run() {
    MSG msg{};
    for (;;) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        RouteKey(msg);
        HWND active = GetActiveWindow();
        if (active && FormOf(active) && IsDialogMessageW(active, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace korvane::win
