#include "engine/page_file.h"

namespace korvane {

namespace {
// The local computer system is the only instance: no name filter, so no environment text
// reaches these elevated command lines.
const wchar_t* const kWmicAutomaticOff = L"computersystem set AutomaticManagedPagefile=False";
const wchar_t* const kWmicDelete = L"pagefileset delete";
// Get-WmiObject is there from PowerShell 2.0 (Windows 7) on; the privileges are enabled as WMIC
// does by default. No double quotes inside: the text is one quoted argument.
const wchar_t* const kPowerShellAutomaticOff =
    L"Get-WmiObject -Class Win32_ComputerSystem -EnableAllPrivileges | "
    L"ForEach-Object { $_.AutomaticManagedPagefile = $false; [void]$_.Put() }";
const wchar_t* const kPowerShellDelete =
    L"Get-WmiObject -Class Win32_PageFileSetting -EnableAllPrivileges | ForEach-Object { $_.Delete() }";

Str WmicPath(const Str& sys) { return sys + L"\\wbem\\WMIC.exe"; }
Str PowerShellPath(const Str& sys) { return sys + L"\\WindowsPowerShell\\v1.0\\powershell.exe"; }
}  // namespace

PageFileRoute ChoosePageFileRoute(FileApi& files, const Str& systemDirectory) {
    if (systemDirectory.empty()) return PageFileRoute::None;
    if (files.FileExists(WmicPath(systemDirectory))) return PageFileRoute::Wmic;
    if (files.FileExists(PowerShellPath(systemDirectory))) return PageFileRoute::PowerShell;
    return PageFileRoute::None;
}

std::optional<HiddenCommand> PageFileCommand(PageFileRoute route, PageFileStep step, const Str& systemDirectory) {
    const bool off = step == PageFileStep::AutomaticManagementOff;
    switch (route) {
        case PageFileRoute::None: return std::nullopt;
        case PageFileRoute::Wmic: {
            // The program that was found, started itself: a command interpreter would look "wmic" up
            // along PATH, where a folder before wbem may hold a wmic.bat of its own.
            Str exe = WmicPath(systemDirectory);
            return HiddenCommand{exe, L"\"" + exe + L"\" " + (off ? kWmicAutomaticOff : kWmicDelete), systemDirectory};
        }
        case PageFileRoute::PowerShell: {
            // Started directly: no command interpreter between this program and PowerShell. No
            // execution policy switch: it does nothing for -Command.
            Str exe = PowerShellPath(systemDirectory);
            Str line = L"\"" + exe + L"\" -NoProfile -NonInteractive -Command \"" +
                       (off ? kPowerShellAutomaticOff : kPowerShellDelete) + L"\"";
            return HiddenCommand{exe, line, systemDirectory};
        }
    }
    return std::nullopt;
}

}  // namespace korvane
