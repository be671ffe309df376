// Page-file removal, AHCI enablement, and the two manual-action links.
#include "core/main_window.h"

namespace korvane {

namespace {
const wchar_t* const kControllerClass =
    L"SYSTEM\\ControlSet001\\Control\\Class\\{4D36E96A-E325-11CE-BFC1-08002BE10318}";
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

void MainWindow::DetectAhci() {
    RegistryKey reg = NewRegistry();
    reg.OpenKey(kControllerClass, false);
    reg.GetKeyNames(controllerKeyNames.lines);
    reg.CloseKey();
    const size_t count = controllerKeyNames.lines.size();
    for (size_t i = 0; i < count; ++i) {
        reg.OpenKeyReadOnly(Str(kControllerClass) + L"\\" + controllerKeyNames.lines[i]);
        if (reg.ValueExists(L"InfSection") && !IsStandardIdeSection(reg.ReadString(L"InfSection"))) AhciState = 1;
        reg.CloseKey();
    }
    if (AhciState == 0) enableAhciLink.SetEnabled(true);
    if (AhciState == 1) enableAhciLink.SetEnabled(false);
    Str first = controllerKeyNames.lines.empty() ? Str() : controllerKeyNames.lines[0];
    if (first == L"Properties" || first == L"Configuration" || first.empty()) {
        AhciState = 2;
        enableAhciLink.SetEnabled(false);
    }
}

void MainWindow::DetectPageFile() {
    RegistryKey reg = NewRegistry();
    reg.OpenKeyReadOnly(Str(L"\\") + keys::MemoryManagement);
    std::vector<Str> list = reg.ReadStringList(L"PagingFiles");
    // No list at all is no page file, the same as an empty first entry.
    if (list.empty() || list[0].empty()) {
        removePageFileLink.SetEnabled(false);
        PageFileState = 0;
    }
    reg.CloseKey();
    // Without WMIC the removal could not happen: do not offer it.
    Str sys = platform.system.SystemDirectory();
    if (sys.empty() || !platform.files.FileExists(sys + L"\\wbem\\WMIC.exe")) removePageFileLink.SetEnabled(false);
}

void MainWindow::DetectPageFileFinish() {
    if (PageFileState != 0) return;
    RegistryKey reg = NewRegistry();
    reg.OpenKey(keys::MemoryManagement, true);
    reg.WriteInteger(L"ClearPageFileAtShutdown", 0);
    reg.CloseKey();
    Box(Option::ClearPageFile).SetEnabled(false);
}

void MainWindow::RequestPageFileRemoval() {
    if (removePageFileLink.enabled) {
        hoverMarker.SetVisible(false);
        removePageFileLink.SetEnabled(false);
    }
    PageFileRemovalRequested = 1;
    PendingChanges = 1;
}

void MainWindow::ApplyPageFileRemoval() {
    if (!(PageFileState == 1 && !removePageFileLink.enabled && PageFileRemovalRequested == 1)) return;
    RunHiddenCommand(kPageFileManualCommand);
    RegistryKey reg = NewRegistry();
    reg.OpenKey(keys::MemoryManagement, true);
    reg.WriteInteger(L"ClearPageFileAtShutdown", 0);
    Box(Option::ClearPageFile).SetChecked(true);
    Box(Option::ClearPageFile).SetEnabled(false);
    reg.CloseKey();
    PageFileState = 2;
}

void MainWindow::PageFileExitStep() {
    if (PageFileState == 2 && !removePageFileLink.enabled && PageFileRemovalRequested == 1)
        RunHiddenCommand(commands::PageFileDelete);
}

void MainWindow::RequestAhci() {
    if (enableAhciLink.enabled) {
        hoverMarker.SetVisible(false);
        enableAhciLink.SetEnabled(false);
    }
    AhciRequested = 1;
    PendingChanges = 1;
}

void MainWindow::ApplyAhci() {
    if (enableAhciLink.enabled || AhciState != 0 || AhciRequested != 1) return;
    if (WindowsVersion == L"6.1") {
        EnableMsahciDriver();
        AhciState = 2;
    }
    if (AhciState == 0 && CompareOrdinal(WindowsVersion, L"6.1") > 0) {
        EnableStorahciDriver();
        AhciState = 2;
    }
}

void MainWindow::EnableMsahciDriver() {
    RegistryKey reg = NewRegistry();
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\services\\msahci", true);
    reg.WriteInteger(L"Start", 0);
    reg.CloseKey();
}

void MainWindow::EnableStorahciDriver() {
    RegistryKey reg = NewRegistry();
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\Services\\storahci", true);
    reg.WriteInteger(L"ErrorControl", 0);
    reg.CloseKey();
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\Services\\storahci\\StartOverride", true);
    reg.WriteInteger(L"0", 0);
    reg.CloseKey();
}

void MainWindow::OpenDefragmenter() {
    // By full path: this elevated program must not pick up a dfrgui.exe from its working folder.
    Str sys = platform.system.SystemDirectory();
    if (sys.empty()) return;
    Str exe = sys + L"\\dfrgui.exe";
    platform.processes.StartShown(exe, L"\"" + exe + L"\"");
}

void MainWindow::OpenDriveProperties() {
    Str win = WindowsDirectory();
    if (win.empty()) return;
    ShowPropertiesDialog(win.substr(0, 1) + L":\\");
}

void MainWindow::ShowPropertiesDialog(const Str& path) { platform.shell.ShowProperties(path); }

}  // namespace korvane
