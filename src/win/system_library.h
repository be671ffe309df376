// Functions of system DLLs that start-up does not need, loaded on first use from the system
// directory only (never through a search that could find a planted DLL).
#pragma once
#include "win/win.h"

namespace korvane::win {

// First thing in the entry point: every later load by bare name (ours, and those the shell, COM and
// the common dialogs make) searches the system directory only. Where the system lacks
// SetDefaultDllDirectories, the current directory at least leaves the search.
void RestrictDllSearch();

// A system DLL by name, from the system directory only; null when it cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* dll);

FARPROC SystemProc(const wchar_t* dll, const char* name);

template <class F> F SystemFunction(const wchar_t* dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemProc(dll, name)));
}

// COM on this (the user-interface) thread, once, before the first shell call.
void EnsureCom();

}  // namespace korvane::win
