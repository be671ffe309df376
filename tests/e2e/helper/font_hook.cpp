// The helper's window hook (WH_CALLWNDPROC): loaded into the inspected program by the hook and run
// in the windows' own thread, where a font handle means something. When the helper's message
// arrives it reads each listed window's font into the helper's shared memory.
//
// It runs only while that thread handles a message, so nothing of the helper ever runs in a
// program that is busy elsewhere (a thread made in another process, as CreateRemoteThread does,
// is started under Wine from a signal, which deadlocks a process caught in fork()).
#include <windows.h>

#include "font_hook.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK e2e_font_hook(int code, WPARAM wp, LPARAM lp) {
    static const UINT request = RegisterWindowMessageW(kFontRequestMessage);
    const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (code == HC_ACTION && m && request && m->message == request) {
        wchar_t name[64];
        font_request_name(name, static_cast<DWORD>(m->wParam), static_cast<DWORD>(m->lParam));
        if (HANDLE map = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name)) {
            if (auto* r = static_cast<FontRequest*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0))) {
                for (DWORD i = 0; i < r->count && i < kFontRequestMax; ++i) {
                    FontAnswer& a = r->items[i];
                    HWND h = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(a.hwnd));
                    // Only this thread's windows: a message to another thread could wait for it.
                    if (GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId()) continue;
                    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
                    a.font = reinterpret_cast<ULONG_PTR>(font);
                    a.read = font && GetObjectW(font, sizeof a.lf, &a.lf) == sizeof a.lf;
                }
                InterlockedExchange(&r->answered, 1);
                UnmapViewOfFile(r);
            }
            CloseHandle(map);
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}
