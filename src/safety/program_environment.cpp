#include "safety/program_environment.h"

#include <algorithm>
#include <map>

namespace korvane {

namespace {

bool StartsWithNoCase(const Str& upperName, const wchar_t* upperPrefix) {
    return upperName.compare(0, Str(upperPrefix).size(), upperPrefix) == 0;
}

Str Join(const Str& dir, const wchar_t* name) {
    if (dir.empty()) return Str();
    return dir + (dir.back() == L'\\' ? L"" : L"\\") + name;
}

}  // namespace

std::vector<Str> ProgramEnvironment(const std::vector<Str>& machineVariables, const Str& windowsDirectory,
                                    const Str& systemDirectory) {
    // Upper-case name -> entry; a later entry of the same name replaces an earlier one.
    std::map<Str, Str> byName;
    auto set = [&](const Str& name, const Str& value) {
        if (!value.empty()) byName[AsciiUpper(name)] = name + L"=" + value;
    };
    for (const Str& entry : machineVariables) {
        const size_t eq = entry.find(L'=');
        // "=C:=C:\..." are a shell's current directories, not variables.
        if (eq == Str::npos || eq == 0) continue;
        const Str upper = AsciiUpper(entry.substr(0, eq));
        if (StartsWithNoCase(upper, L"COR_") || StartsWithNoCase(upper, L"COMPLUS_")) continue;
        byName[upper] = entry;
    }
    set(L"SystemRoot", windowsDirectory);
    set(L"windir", windowsDirectory);
    set(L"ComSpec", Join(systemDirectory, L"cmd.exe"));
    if (!byName.count(L"TEMP")) set(L"TEMP", Join(windowsDirectory, L"TEMP"));
    if (!byName.count(L"TMP")) set(L"TMP", Join(windowsDirectory, L"TEMP"));
    const Str powerShellHome = Join(systemDirectory, L"WindowsPowerShell\\v1.0");
    set(L"PSModulePath", Join(powerShellHome, L"Modules"));
    if (!systemDirectory.empty()) {
        byName[L"PATH"] = L"Path=" + systemDirectory + L";" + windowsDirectory + L";" + Join(systemDirectory, L"Wbem") +
                          L";" + powerShellHome + L"\\";
    } else {
        byName.erase(L"PATH");
    }
    std::vector<Str> out;
    for (auto& [name, entry] : byName) out.push_back(entry);
    return out;
}

std::vector<wchar_t> EnvironmentBlock(const std::vector<Str>& entries) {
    std::vector<wchar_t> block;
    for (const Str& e : entries) {
        block.insert(block.end(), e.begin(), e.end());
        block.push_back(L'\0');
    }
    // An empty block still needs its two NULs.
    if (block.empty()) block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

std::vector<Str> EnvironmentEntries(const wchar_t* block) {
    std::vector<Str> out;
    for (const wchar_t* p = block; p && *p; p += out.back().size() + 1) out.emplace_back(p);
    return out;
}

}  // namespace korvane
