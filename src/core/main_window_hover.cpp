// Hover descriptions in the footer and the jump into the registry editor.
#include "core/main_window.h"

#include "core/hover_table.h"

namespace korvane {

namespace {
// Explains the control under the mouse in three footer lines with a marker beside it, and restores
// the standing footer when the mouse leaves. Fixed texts come from the row passed in, while flags
// kept from reading and applying the state choose the lines that depend on this machine. A right
// click on an option ends running registry editors, stores the option's key as the last one viewed
// and starts the editor there.
constexpr int kMarkerGap = 16;  // the marker sits this far left of the hovered control
}  // namespace

void MainWindow::HoverMove(Control& control, const HoverRow& row) {
    Str line2 = row.line2 ? row.line2 : L"";
    Str line3 = row.line3 ? row.line3 : L"";
    switch (row.flagLine) {
        case HoverFlagLine::TrimState:
            if (trimWasOn) {
                line2 = kTrimOnLine;
                // TRIM stays on once found on: the box has no click handling, so this marks nothing.
                Box(Option::Trim).SetChecked(true);
            } else {
                line2 = kTrimOffLine;
            }
            break;
        // Apply sets these presence flags when it creates a value, so the same row can change its
        // text while the program runs.
        case HoverFlagLine::DisableSRPresent: line3 = disableSRValuePresent ? kDisableSRLine : kValueMissingLine; break;
        case HoverFlagLine::AutoLayoutPresent:
            line3 = autoLayoutValuePresent ? kAutoLayoutLine : kValueMissingLine;
            break;
        case HoverFlagLine::BootOptimizePresent:
            line3 = bootOptimizeValuePresent ? kBootOptimizeLine : kValueMissingLine;
            break;
        case HoverFlagLine::None: break;
    }
    footerLine1.SetCaption(row.line1);
    footerLine2.SetCaption(line2);
    footerLine3.SetCaption(line3);
    hoverMarker.SetVisible(true);
    // A control at left 100 puts the marker at 84.
    hoverMarker.SetBounds(control.left - kMarkerGap, control.top + row.markerOffset, hoverMarker.width,
                          hoverMarker.height);
}

void MainWindow::HoverLeave() {
    RestoreFooter();
    hoverMarker.SetVisible(false);
}

void MainWindow::SaveLinkHover() { footerLine3.SetCaption(kSaveLinkLine); }
void MainWindow::LoadLinkHover() { footerLine3.SetCaption(kLoadLinkLine); }
void MainWindow::StateLinkLeave() { RestoreFooter(); }

void MainWindow::OptionMouseDown(Option option, MouseButton button) {
    if (button != MouseButton::Right) return;
    const Str path = JumpPath(option);
    if (!path.empty()) OpenRegistryEditorAt(path);
}

// Ends every process whose name matches, ignoring ASCII case. An entry "C:\Windows\regedit.exe" is
// cut to "regedit.exe" before comparing; the uncut name is compared as well.
void MainWindow::KillProcessByName(const Str& exeName) {
    const Str wanted = AsciiUpper(exeName);
    for (const ProcessEntry& entry : platform.processes.Snapshot()) {
        Str name = entry.exeFile.substr(0, entry.exeFile.find(L'\0'));
        if (name.size() > 260) name.resize(260);
        const size_t sep = name.find_last_of(L"\\:");
        const Str base = sep == Str::npos ? name : name.substr(sep + 1);
        if (AsciiUpper(base) == wanted || AsciiUpper(name) == wanted) platform.processes.Terminate(entry.pid);
    }
}

void MainWindow::OpenRegistryEditorAt(const Str& keyPath) {
    // A running editor stores its own last key when it closes normally, so it has to go before
    // Lastkey is written.
    KillProcessByName(L"regedit.exe");
    Guarded([&] {
        RegistryKey reg = NewRegistry(RootKey::LocalMachine);
        reg.Access = kAccessRule;
        Str language;
        if (reg.OpenKeyReadOnly(L"\\SYSTEM\\CurrentControlSet\\Control\\Nls\\Language"))
            language = reg.ReadString(L"InstallLanguage");
        // 0419 is Russian, where the editor's tree root has a Russian name. If the language key
        // can't be opened, the English word is used.
        const Str rootWord = language == L"0419" ? L"Компьютер" : L"Computer";
        reg.CloseKey();

        reg.RootKey = RootKey::CurrentUser;
        reg.Access = kAccessRule;
        if (!reg.OpenKey(L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit", true))
            throw RegistryError(Format1(L"Failed to set data for '%s'", L"Lastkey"));
        // No separator is added, so keyPath must start with a backslash.
        reg.WriteString(L"Lastkey", rootWord + keyPath);
        reg.CloseKey();

        // By full path: an elevated program must not pick up a "regedit.exe" from a search path.
        const Str windows = WindowsDirectory();
        if (windows.empty()) return;
        const Str editor = windows + (windows.back() == L'\\' ? L"" : L"\\") + L"regedit.exe";
        platform.processes.StartShown(editor, L"\"" + editor + L"\"");
    });
}

}  // namespace korvane
