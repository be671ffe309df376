// Page-file removal, AHCI enablement, and the two manual-action links.
#include "core/Unit1.h"

namespace korvane {

namespace {
// Handles the two one-way actions, page-file removal and AHCI enablement, and the links to
// Windows' own tools. Each action moves through a state field: detection at start decides whether
// its label is offered, a click only records the request, and Button1Click calls the Apply method,
// which acts and moves the state to 2. Page-file removal has one more step, PageFileExitStep,
// which deletes the file only after an apply. State, request flag and label must agree before
// anything runs.
const wchar_t* const kControllerClass =
    L"SYSTEM\\ControlSet001\\Control\\Class\\{4D36E96A-E325-11CE-BFC1-08002BE10318}";
// The comparison is exact, including case, which is why the same section names appear in several
// spellings.
const wchar_t* const kIdeSections[] = {
    L"atapi_Inst",  L"atapi_Inst_Server", L"pciide_Inst",       L"atapi_inst",  L"atapi_inst_server",
    L"pciide_inst", L"Atapi_Inst",        L"Atapi_Inst_Server", L"Pciide_Inst", L"PciIde_Inst",
};
// The local computer system is the only instance: no name filter, so no environment text
// reaches this elevated command line.
const wchar_t* const kPageFileManualCommand = L"/c wmic computersystem set AutomaticManagedPagefile=False";
}  // namespace

bool IsStandardIdeSection(const Str& section) {
    for (const wchar_t* s : kIdeSections)
        if (section == s) return true;
    return false;
}

void TForm1::DetectAhci() {
    TRegistry reg = NewRegistry();
    reg.OpenKey(kControllerClass, false);
    reg.GetKeyNames(Memo3.lines);
    reg.CloseKey();
    const size_t count = Memo3.lines.size();
    // One subkey with an InfSection outside the list is enough to set AhciState to 1; subkeys
    // without that value are ignored.
    for (size_t i = 0; i < count; ++i) {
        reg.OpenKeyReadOnly(Str(kControllerClass) + L"\\" + Memo3.lines[i]);
        if (reg.ValueExists(L"InfSection") && !IsStandardIdeSection(reg.ReadString(L"InfSection"))) AhciState = 1;
        reg.CloseKey();
    }
    if (AhciState == 0) Label12.SetEnabled(true);
    if (AhciState == 1) Label12.SetEnabled(false);
    // Runs last so that it overrides the result above: if the first subkey is not a controller
    // entry, or there are none, the state becomes 2 and the action is withheld.
    Str first = Memo3.lines.empty() ? Str() : Memo3.lines[0];
    if (first == L"Properties" || first == L"Configuration" || first.empty()) {
        AhciState = 2;
        Label12.SetEnabled(false);
    }
}

// Only lowers PageFileState to 0; a non-empty list leaves the value it had on entry. The matching
// registry write waits for DetectPageFileFinish, since ReadState fills in defaults in between.
void TForm1::DetectPageFile() {
    TRegistry reg = NewRegistry();
    reg.OpenKeyReadOnly(Str(L"\\") + keys::MemoryManagement);
    std::vector<Str> list = reg.ReadStringList(L"PagingFiles");
    // No list at all is no page file, the same as an empty first entry.
    if (list.empty() || list[0].empty()) {
        Label10.SetEnabled(false);
        PageFileState = 0;
    }
    reg.CloseKey();
    // Without WMIC the removal could not happen: do not offer it.
    Str sys = platform.system.SystemDirectory();
    if (sys.empty() || !platform.files.FileExists(sys + L"\\wbem\\WMIC.exe")) Label10.SetEnabled(false);
}

void TForm1::DetectPageFileFinish() {
    if (PageFileState != 0) return;
    TRegistry reg = NewRegistry();
    reg.OpenKey(keys::MemoryManagement, true);
    reg.WriteInteger(L"ClearPageFileAtShutdown", 0);
    reg.CloseKey();
    CheckBox14.SetEnabled(false);
}

// Nothing is removed yet. The request takes effect when Button1Click reaches ApplyPageFileRemoval.
void TForm1::Label10Click() {
    if (Label10.enabled) {
        Label11.SetVisible(false);
        Label10.SetEnabled(false);
    }
    PageFileRemovalRequested = 1;
    PendingChanges = 1;
}

void TForm1::ApplyPageFileRemoval() {
    // Label10 is also disabled when the action was never offered, so the request flag is needed to
    // tell a click from that. State 1 makes this run once: a later apply finds 2 and returns.
    if (!(PageFileState == 1 && !Label10.enabled && PageFileRemovalRequested == 1)) return;
    // Turns off Windows' automatic page-file management first; the deletion itself is left to
    // PageFileExitStep.
    RunHiddenCommand(kPageFileManualCommand);
    TRegistry reg = NewRegistry();
    reg.OpenKey(keys::MemoryManagement, true);
    reg.WriteInteger(L"ClearPageFileAtShutdown", 0);
    CheckBox14.SetChecked(true);
    // Locking the box makes Button1Click skip its own ClearPageFile write, which would otherwise
    // replace the 0 written above.
    CheckBox14.SetEnabled(false);
    reg.CloseKey();
    PageFileState = 2;
}

void TForm1::PageFileExitStep() {
    // State 2 is reached only through a completed ApplyPageFileRemoval, so a click on Label10
    // without an apply deletes nothing.
    if (PageFileState == 2 && !Label10.enabled && PageFileRemovalRequested == 1)
        RunHiddenCommand(commands::PageFileDelete);
}

void TForm1::Label12Click() {
    if (Label12.enabled) {
        Label11.SetVisible(false);
        Label12.SetEnabled(false);
    }
    AhciRequested = 1;
    PendingChanges = 1;
}

void TForm1::ApplyAhci() {
    // Acts only on a clicked request while detection left the state at 0; states 1 and 2 both mean
    // there is nothing to enable.
    if (Label12.enabled || AhciState != 0 || AhciRequested != 1) return;
    if (WindowsVersion == L"6.1") {
        EnableMsahciDriver();
        // Leaving state 0 also keeps the second branch from running, so at most one driver is
        // enabled.
        AhciState = 2;
    }
    if (AhciState == 0 && CompareOrdinal(WindowsVersion, L"6.1") > 0) {
        EnableStorahciDriver();
        AhciState = 2;
    }
}

void TForm1::EnableMsahciDriver() {
    TRegistry reg = NewRegistry();
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\services\\msahci", true);
    reg.WriteInteger(L"Start", 0);
    reg.CloseKey();
}

void TForm1::EnableStorahciDriver() {
    TRegistry reg = NewRegistry();
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\Services\\storahci", true);
    reg.WriteInteger(L"ErrorControl", 0);
    reg.CloseKey();
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\Services\\storahci\\StartOverride", true);
    // The value's name is itself "0"; it sits in the StartOverride subkey, so the first key is
    // closed before this one is opened.
    reg.WriteInteger(L"0", 0);
    reg.CloseKey();
}

void TForm1::Label4Click() {
    // By full path: this elevated program must not pick up a dfrgui.exe from its working folder.
    Str sys = platform.system.SystemDirectory();
    if (sys.empty()) return;
    Str exe = sys + L"\\dfrgui.exe";
    // The path is quoted in the command line so that a space in it cannot split the program name.
    platform.processes.StartShown(exe, L"\"" + exe + L"\"");
}

void TForm1::Label5Click() {
    Str win = WindowsDirectory();
    if (win.empty()) return;
    // Keeps only the drive letter: C:\Windows gives C:\, so the dialog shows the properties of the
    // Windows drive.
    ShowPropertiesDialog(win.substr(0, 1) + L":\\");
}

void TForm1::ShowPropertiesDialog(const Str& path) { platform.shell.ShowProperties(path); }

}  // namespace korvane
