// What every program this layer starts is given: the environment the system makes (never this
// program's own), and a command line CreateProcessW may write into.
#pragma once
#include "win/win.h"

#include <vector>

#include "engine/text.h"

namespace korvane::win {

// The environment the system makes for a user's token (CreateEnvironmentBlock, without inheriting
// this program's); with no token, the system's variables only. Empty when it cannot.
std::vector<Str> SystemMadeEnvironment(HANDLE token);

// The environment block of every program started elevated (program_environment.h), made once.
void* StartedEnvironment();

// CreateProcessW may write into the command line.
inline std::vector<wchar_t> Writable(const Str& s) {
    std::vector<wchar_t> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

inline const wchar_t* OrNull(const Str& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace korvane::win
