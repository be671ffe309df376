// Small stand-in for the real program, used by the rig's own tests.
// Window "Korvane" with a check box, a push button, an edit box and two labels:
// label 103 shows the DPI, label 105 the last mouse or key event seen.
// C:\e2e\standin-threads.txt counts the threads started in it after its own.
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <string>

static HWND g_main, g_last;

// Runs in each new thread of the process before anything else of it, also in one made from outside.
static void NTAPI thread_started(PVOID, DWORD reason, PVOID) {
    static LONG count = 0;
    if (reason != DLL_THREAD_ATTACH) return;
    char b[16];
    DWORD n = (DWORD)snprintf(b, sizeof b, "%ld", InterlockedIncrement(&count)), w;
    HANDLE f = CreateFileW(L"C:\\e2e\\standin-threads.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    WriteFile(f, b, n, &w, nullptr);
    CloseHandle(f);
}
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK e2e_thread_started = thread_started;

static void show_last(const wchar_t* what, int x, int y) {
    wchar_t b[128];
    swprintf(b, 128, L"%ls %d,%d", what, x, y);
    SetWindowTextW(g_last, b);
}

// Reads the TRIM state the same way the program does: a hidden console writes the query to trim.txt.
static bool query_trim(const std::wstring& dir) {
    wchar_t win[MAX_PATH];
    GetWindowsDirectoryW(win, MAX_PATH);
    std::wstring cl =
        std::wstring(win) + L"\\system32\\cmd.exe /c \"fsutil behavior query DisableDeleteNotify > trim.txt\"";
    STARTUPINFOW si = {sizeof si};
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &cl[0], nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr, dir.c_str(), &si,
                        &pi))
        return false;
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    HANDLE h =
        CreateFileW((dir + L"\\trim.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char b[512] = {};
    DWORD n = 0;
    ReadFile(h, b, sizeof b - 1, &n, nullptr);
    CloseHandle(h);
    return strstr(b, "= 0") != nullptr;
}

static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case WM_COMMAND:
            if (LOWORD(w) == 102) {
                ShellExecuteW(h, nullptr, L"cmd.exe", L"/c sc stop SysMain & powercfg /h off & wmic pagefileset delete",
                              nullptr, SW_HIDE);
                WinExec("regedit.exe", SW_SHOWNORMAL);
            }
            return 0;
        case WM_LBUTTONDOWN: show_last(L"left", (short)LOWORD(l), (short)HIWORD(l)); return 0;
        case WM_RBUTTONDOWN: show_last(L"right", (short)LOWORD(l), (short)HIWORD(l)); return 0;
        case WM_MBUTTONDOWN: show_last(L"middle", (short)LOWORD(l), (short)HIWORD(l)); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, LPWSTR, int show) {
    SetProcessDPIAware();
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir = path;
    dir = dir.substr(0, dir.find_last_of(L'\\'));
    bool trim = query_trim(dir);

    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    HFONT font = CreateFontW(-MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, L"Tahoma");

    WNDCLASSW wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"KorvaneStandIn";
    RegisterClassW(&wc);
    g_main = CreateWindowW(L"KorvaneStandIn", L"Korvane", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 100,
                           80, 420, 300, nullptr, nullptr, inst, nullptr);
    auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int cx, int cy, int id) {
        HWND c = CreateWindowW(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, g_main, (HMENU)(INT_PTR)id, inst,
                               nullptr);
        SendMessageW(c, WM_SETFONT, (WPARAM)font, 0);
        return c;
    };
    HWND box = child(L"BUTTON", L"Включить Trim", BS_AUTOCHECKBOX | WS_TABSTOP, 20, 20, 200, 24, 101);
    SendMessageW(box, BM_SETCHECK, trim ? BST_CHECKED : BST_UNCHECKED, 0);
    child(L"BUTTON", L"Применить", BS_PUSHBUTTON | WS_TABSTOP, 240, 20, 120, 28, 102);
    wchar_t b[32];
    swprintf(b, 32, L"dpi=%d", dpi);
    child(L"STATIC", b, 0, 20, 60, 200, 20, 103);
    child(L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 20, 90, 200, 24, 104);
    g_last = child(L"STATIC", L"", 0, 20, 130, 300, 20, 105);
    ShowWindow(g_main, show);
    UpdateWindow(g_main);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            wchar_t k[64];
            swprintf(k, 64, L"key%ls%ls%ls %d", GetKeyState(VK_CONTROL) < 0 ? L" ctrl" : L"",
                     GetKeyState(VK_SHIFT) < 0 ? L" shift" : L"", GetKeyState(VK_MENU) < 0 ? L" alt" : L"",
                     (int)msg.wParam);
            SetWindowTextW(g_last, k);
        }
        if (!IsDialogMessageW(g_main, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return 0;
}
