#include "engine/shell_open.h"

#include "engine/errors.h"

namespace korvane {

namespace {
constexpr int kSwShowNormal = 1;
const wchar_t* const kHelpFile = L"Korvane.chm";

Str Join(const Str& dir, const Str& name) {
    if (dir.empty()) return name;
    return dir + (dir.back() == L'\\' ? L"" : L"\\") + name;
}

Str Quoted(const Str& s) { return L"\"" + s + L"\""; }
}  // namespace

Str HelpFilePath(SystemApi& system) { return Join(system.CurrentDirectory(), kHelpFile); }

std::optional<Str> OpenHelp(Platform& platform, const Str& page) {
    const Str help = HelpFilePath(platform.system);
    // Nothing to open: the shell would only report it in words of its own, or not at all.
    if (!platform.files.FileExists(help)) return messages::kNoHelpFile + help;
    const Str system = platform.system.SystemDirectory();
    const Str windows = platform.system.WindowsDirectory();
    const Str viewer = windows.empty() ? Str() : Join(windows, L"hh.exe");
    const Str topic = page.empty() ? help : help + L"::/" + page;
    if (page.empty() ? platform.shell.ExecuteUnelevated(L"open", help, L"", system, kSwShowNormal)
                     : !viewer.empty() &&
                           platform.shell.ExecuteUnelevated(L"open", viewer, Quoted(topic), system, kSwShowNormal))
        return std::nullopt;
    // A help file can run script: never an elevated viewer on a file from a folder users can write.
    if (!viewer.empty() && !system.empty())
        if (platform.shell.StartAsShellUser(viewer, Quoted(viewer) + L" " + Quoted(topic), system)) return std::nullopt;
    return messages::kHelpIsAt + help;
}

std::optional<Str> OpenAuthorPage(Platform& platform, const Str& url) {
    const Str system = platform.system.SystemDirectory();
    if (platform.shell.ExecuteUnelevated(L"", url, L"", system, kSwShowNormal)) return std::nullopt;
    // The URL's handler is the user's choice: looked up only in a process of the user's own.
    if (!system.empty()) {
        const Str handler = Join(system, L"rundll32.exe");
        if (platform.shell.StartAsShellUser(handler, Quoted(handler) + L" url.dll,FileProtocolHandler " + url, system))
            return std::nullopt;
    }
    return messages::kAuthorPageIsAt + url;
}

}  // namespace korvane
