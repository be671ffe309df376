// Page-file removal, AHCI enablement, and the two manual-action links.
#include "core/main_window.h"

namespace korvane {

namespace {
// Carries out system changes in stages: detection at start decides which links are enabled, a
// click records the request, and Apply acts on it. Page-file removal has one more stage, because
// its settings are deleted only by the exit step, after the command that Apply started. The state
// enums gate these stages and move on once the work is done, so a second Apply doesn't repeat it.
// The two manual links open Windows' own tools and keep no state.
const wchar_t* const kControllerClass =
    L"SYSTEM\\ControlSet001\\Control\\Class\\{4D36E96A-E325-11CE-BFC1-08002BE10318}";
// Names are compared exactly, case included, so each spelling needs its own entry.
const wchar_t* const kIdeSections[] = {
    L"atapi_Inst",  L"atapi_Inst_Server", L"pciide_Inst",       L"atapi_inst",  L"atapi_inst_server",
    L"pciide_inst", L"Atapi_Inst",        L"Atapi_Inst_Server", L"Pciide_Inst", L"PciIde_Inst",
};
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
        // One subkey with a section outside the list is enough: "msahci_Inst" sets AlreadyInUse,
        // and later subkeys can't undo it. Subkeys without InfSection don't count.
        if (reg.ValueExists(L"InfSection") && !IsStandardIdeSection(reg.ReadString(L"InfSection")))
            ahci = AhciState::AlreadyInUse;
        reg.CloseKey();
    }
    enableAhciLink.SetEnabled(ahci == AhciState::Offered);
    Str first = controllerKeyNames.lines.empty() ? Str() : controllerKeyNames.lines[0];
    // This test comes last because it overrides what the loop found: with one of these names
    // first, or no subkeys, AHCI isn't offered.
    if (first == L"Properties" || first == L"Configuration" || first.empty()) {
        ahci = AhciState::NotOffered;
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
        pageFile = PageFileState::Absent;
    }
    reg.CloseKey();
    // Without a route the removal could not happen: do not offer it.
    pageFileRoute = ChoosePageFileRoute(platform.files, platform.system.SystemDirectory());
    // Only the link goes grey. pageFile keeps its value, so a missing route doesn't make the
    // ClearPageFile option unavailable.
    if (pageFileRoute == PageFileRoute::None) removePageFileLink.SetEnabled(false);
}

// ReadState calls this after writing the defaults for missing values, so the 0 written here is the
// one that stays.
void MainWindow::DetectPageFileFinish() {
    if (pageFile != PageFileState::Absent) return;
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
    pageFileRemovalRequested = true;
    pendingChanges = true;
}

void MainWindow::ApplyPageFileRemoval() {
    if (pageFile != PageFileState::Present || !pageFileRemovalRequested) return;
    if (pageFileRoute == PageFileRoute::None) return;
    automaticManagementOff = RunPageFileStep(PageFileStep::AutomaticManagementOff);
    RegistryKey reg = NewRegistry();
    reg.OpenKey(keys::MemoryManagement, true);
    reg.WriteInteger(L"ClearPageFileAtShutdown", 0);
    Box(Option::ClearPageFile).SetChecked(true);
    Box(Option::ClearPageFile).SetEnabled(false);
    reg.CloseKey();
    // Leaving Present makes OptionAvailable refuse ClearPageFile, so the box ticked above can't
    // make Apply write over the 0 later in the same run. It also lets PageFileExitStep go ahead.
    pageFile = PageFileState::RemovalApplied;
}

void MainWindow::PageFileExitStep() {
    if (pageFile != PageFileState::RemovalApplied || !pageFileRemovalRequested) return;
    // Deleting the settings while automatic management is still being turned off deletes nothing
    // (its first run can take seconds): that command ends first, within a bound.
    if (automaticManagementOff) platform.processes.WaitFor(automaticManagementOff, kPageFileCommandWaitMs);
    RunPageFileStep(PageFileStep::DeleteSettings);
}

// Returns 0 when there is no command for the step, and PageFileExitStep then skips its wait.
ProcessApi::Started MainWindow::RunPageFileStep(PageFileStep step) {
    if (auto command = PageFileCommand(pageFileRoute, step, platform.system.SystemDirectory()))
        return StartHidden(*command);
    return 0;
}

void MainWindow::RequestAhci() {
    if (enableAhciLink.enabled) {
        hoverMarker.SetVisible(false);
        enableAhciLink.SetEnabled(false);
    }
    ahciRequested = true;
    pendingChanges = true;
}

void MainWindow::ApplyAhci() {
    if (ahci != AhciState::Offered || !ahciRequested) return;
    // Windows 7 has the msahci driver; later versions have storahci.
    if (windowsVersion == L"6.1") {
        EnableMsahciDriver();
        // Leaving Offered also makes the next check fail, so only one driver is set up.
        ahci = AhciState::NotOffered;
    }
    if (ahci == AhciState::Offered && CompareOrdinal(windowsVersion, L"6.1") > 0) {
        EnableStorahciDriver();
        ahci = AhciState::NotOffered;
    }
}

void MainWindow::EnableMsahciDriver() {
    RegistryKey reg = NewRegistry();
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\services\\msahci", true);
    // Start 0 means a boot-start driver, loaded early enough to reach the system disk when the
    // controller runs in AHCI mode.
    reg.WriteInteger(L"Start", 0);
    reg.CloseKey();
}

void MainWindow::EnableStorahciDriver() {
    RegistryKey reg = NewRegistry();
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\Services\\storahci", true);
    reg.WriteInteger(L"ErrorControl", 0);
    reg.CloseKey();
    reg.OpenKey(L"\\SYSTEM\\CurrentControlSet\\Services\\storahci\\StartOverride", true);
    // The value's name is the text "0", and its data is 0 as well.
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
    // "C:\Windows" gives "C:\", the root of the drive Windows is on.
    ShowPropertiesDialog(win.substr(0, 1) + L":\\");
}

void MainWindow::ShowPropertiesDialog(const Str& path) { platform.shell.ShowProperties(path); }

}  // namespace korvane
