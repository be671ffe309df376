// Functions of system DLLs that start-up does not need, loaded on first use from the
// system directory by full path (never through a search that could find a planted DLL).
#pragma once
#include "win/win.h"

namespace korvane::win {

FARPROC SystemProc(const wchar_t* dll, const char* name);

template <class F> F SystemFunction(const wchar_t* dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemProc(dll, name)));
}

// COM on this (the user-interface) thread, once, before the first shell call.
void EnsureCom();

}  // namespace korvane::win
