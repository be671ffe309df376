// The manual actions (the defragmenter, the drive's properties), the registry editor jump, help
// and the author's page: each starts something for the user and changes nothing itself.
#include "engine/registry.h"
#include "engine/shell_open.h"
#include "engine/tuner.h"

namespace korvane {

void Tuner::OpenDefragmenter() {
    // By full path: this elevated program must not pick up a dfrgui.exe from its working folder.
    Str sys = platform.system.SystemDirectory();
    if (sys.empty()) return;
    Str exe = sys + L"\\dfrgui.exe";
    platform.processes.StartShown(exe, L"\"" + exe + L"\"");
}

void Tuner::OpenDriveProperties() {
    Str win = WindowsDirectory();
    if (win.empty()) return;
    platform.shell.ShowProperties(win.substr(0, 1) + L":\\");
}

void Tuner::KillProcessByName(const Str& exeName) {
    const Str wanted = AsciiUpper(exeName);
    for (const ProcessEntry& entry : platform.processes.Snapshot()) {
        Str name = entry.exeFile.substr(0, entry.exeFile.find(L'\0'));
        if (name.size() > 260) name.resize(260);
        const size_t sep = name.find_last_of(L"\\:");
        const Str base = sep == Str::npos ? name : name.substr(sep + 1);
        if (AsciiUpper(base) == wanted || AsciiUpper(name) == wanted) platform.processes.Terminate(entry.pid);
    }
}

void Tuner::OpenRegistryEditorAt(Option option) {
    const Str keyPath = JumpPath(option);
    if (keyPath.empty()) return;
    // The editor reads its last key when it starts: a running one would not move.
    KillProcessByName(L"regedit.exe");
    RegistryKey machine(platform.registry, RootKey::LocalMachine);
    Str language;
    if (machine.OpenKeyReadOnly(L"\\SYSTEM\\CurrentControlSet\\Control\\Nls\\Language"))
        language = machine.ReadString(L"InstallLanguage");
    const Str rootWord = language == L"0419" ? L"Компьютер" : L"Computer";
    machine.CloseKey();

    RegistryKey user(platform.registry, RootKey::CurrentUser);
    // The user's own key: any process of theirs could make it a link to a key only this program may write.
    if (!user.OpenKeyNotLink(L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit"))
        throw RegistryError(Format1(messages::kSetDataFailed, L"Lastkey"));
    user.WriteString(L"Lastkey", rootWord + keyPath);
    user.CloseKey();

    // By full path: an elevated program must not pick up a "regedit.exe" from a search path.
    const Str windows = WindowsDirectory();
    if (windows.empty()) return;
    const Str editor = windows + (windows.back() == L'\\' ? L"" : L"\\") + L"regedit.exe";
    platform.processes.StartShown(editor, L"\"" + editor + L"\"");
}

std::optional<Str> Tuner::OpenHelp(const Str& page) { return korvane::OpenHelp(platform, page); }

std::optional<Str> Tuner::OpenAuthorPage() { return korvane::OpenAuthorPage(platform, kAuthorPage); }

}  // namespace korvane
