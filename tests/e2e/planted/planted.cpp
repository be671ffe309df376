// A DLL planted in the program's folder under a system DLL's name: when it is ever loaded, its
// entry point leaves C:\e2e\planted-<name>.txt behind and refuses the load.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    const wchar_t* name = path;
    for (DWORD i = 0; i < n; ++i)
        if (path[i] == L'\\' || path[i] == L'/') name = path + i + 1;
    wchar_t marker[MAX_PATH + 32];
    wsprintfW(marker, L"C:\\e2e\\planted-%s.txt", name);
    CreateDirectoryW(L"C:\\e2e", nullptr);
    HANDLE h = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return FALSE;
}
