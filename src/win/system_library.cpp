#include "win/system_library.h"

#include <objbase.h>

#include <string>

namespace korvane::win {

FARPROC SystemProc(const wchar_t* dll, const char* name) {
    wchar_t dir[MAX_PATH + 1];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return nullptr;
    std::wstring path = std::wstring(dir, n) + L"\\" + dll;
    HMODULE module = GetModuleHandleW(path.c_str());
    if (!module) module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return module ? GetProcAddress(module, name) : nullptr;
}

void EnsureCom() {
    static bool done = false;
    if (done) return;
    done = true;
    using CoInit = HRESULT(WINAPI*)(LPVOID, DWORD);
    if (auto init = SystemFunction<CoInit>(L"ole32.dll", "CoInitializeEx"))
        init(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

}  // namespace korvane::win
