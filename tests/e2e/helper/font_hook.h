// What the helper and its window hook (font_hook.cpp) share: the request message, the name and
// the layout of the shared memory that carries the fonts.
#pragma once
#include <windows.h>

constexpr const wchar_t* kFontRequestMessage = L"e2e-helper-font-request";
constexpr DWORD kFontRequestMax = 512;  // windows per request

struct FontAnswer {
    unsigned long long hwnd;  // set by the helper
    unsigned long long font;  // the window's WM_GETFONT, 0 for the system font
    DWORD read;               // lf holds that font's LOGFONTW
    LOGFONTW lf;
};

struct FontRequest {
    DWORD count;
    LONG answered;  // set by the hook (InterlockedExchange) once it has gone through the list
    FontAnswer items[kFontRequestMax];
};

// The helper's process id and a number of its own tell one request from a later one.
inline void font_request_name(wchar_t* name, DWORD helper_pid, DWORD sequence) {
    wsprintfW(name, L"Local\\e2e-helper-fonts-%lu-%lu", helper_pid, sequence);
}
