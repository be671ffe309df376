// F1's help file and the author's page, opened so that nothing runs elevated on their behalf:
// through the desktop's shell (which runs unelevated), else as the desktop's user with the shell
// process's own token, else not at all: the caller shows where to find them.
#pragma once
#include <optional>
#include "engine/platform.h"

namespace korvane {

// The help file in the program's working directory, as an absolute path: the desktop's shell has a
// working directory of its own.
Str HelpFilePath(SystemApi& system);

// The desktop's shell opens the help file; without it, the system's own viewer (<Windows
// directory>\hh.exe) as the desktop's user. nullopt when one of them did; else the line to show:
// the help file's path, or, when there is no such file, that it is missing there (nothing started).
// page: one of its pages ("original.htm"), which only the viewer can open: the shell starts it.
std::optional<Str> OpenHelp(Platform& platform, const Str& page = Str());

// The desktop's shell opens the page; without it, the desktop user's browser through the URL
// handler (<system directory>\rundll32.exe url.dll,FileProtocolHandler) as that user. nullopt when
// one of them did; else the line to show: the page's address.
std::optional<Str> OpenAuthorPage(Platform& platform, const Str& url);

}  // namespace korvane
