// Reading the real state at start, the option boxes' click actions, and apply.
#include "core/main_window.h"

#include "core/dialogs.h"
#include "core/trim.h"

namespace korvane {

namespace {
constexpr unsigned kTrimQueryTimeoutMs = 30000;
constexpr size_t kTrimQueryMaxBytes = 64 * 1024;
}  // namespace

void MainWindow::ReadState() {
    // TRIM: the query's output comes back through a pipe; no answer counts as off.
    Str sys = platform.system.SystemDirectory();
    std::optional<Bytes> out;
    if (!sys.empty()) {
        Str cmd = sys + L"\\cmd.exe";
        out = platform.processes.RunCaptured(cmd, L"\"" + cmd + L"\" /d /c " + commands::TrimQuery, sys,
                                             kTrimQueryTimeoutMs, kTrimQueryMaxBytes);
    }
    trimQueryOutput.lines = out ? SplitLines(TrimOutputText(*out)) : std::vector<Str>{};
    if (TrimLineSaysOn(trimQueryOutput.lines.empty() ? Str() : trimQueryOutput.lines[0])) {
        Box(Option::Trim).SetChecked(true);
        TrimWasOn = 1;
    } else {
        TrimWasOn = 0;
    }

    // Hibernation: the file in the root of the Windows drive, hidden and system files included.
    Str win = WindowsDirectory();
    std::optional<Str> hiber =
        win.empty() ? std::nullopt : platform.files.FindFirstName(win.substr(0, 1) + L":\\hiberfil.sys");
    Box(Option::Hibernation).SetChecked(!(hiber && *hiber == L"hiberfil.sys"));

    DetectAhci();
    DetectPageFile();

    for (Option o : {Option::Superfetch, Option::Prefetcher, Option::PagingExecutive, Option::SystemCache,
                     Option::NtfsMemory, Option::ShortNames, Option::ClearPageFile}) {
        const OptionInfo& row = Info(o);
        RegistryKey reg = NewRegistry();
        reg.OpenKey(row.key, true);
        if (!reg.ValueExists(row.value)) reg.WriteInteger(row.value, row.missingDefault);
        reg.CloseKey();
    }
    DetectPageFileFinish();

    {
        RegistryKey reg = NewRegistry();
        reg.OpenKey(keys::DefragSvc, true);
        if (!reg.ValueExists(L"Start")) DefragServicePresent = false;
        reg.CloseKey();
        reg.OpenKey(keys::WSearch, true);
        if (!reg.ValueExists(L"Start")) IndexingServicePresent = false;
        reg.CloseKey();
        reg.OpenKey(keys::WSearch, true);
        if (!reg.ValueExists(L"DelayedAutoStart")) IndexingServicePresent = false;
        reg.CloseKey();
    }

    auto readInt = [this](Option o) {
        RegistryKey reg = NewRegistry();
        reg.OpenKeyReadOnly(Info(o).key);
        std::int32_t v = reg.ReadInteger(Info(o).value);
        reg.CloseKey();
        return v;
    };
    auto tickByValue = [&](Option o) {
        std::int32_t v = readInt(o);
        Box(o).SetChecked(v == Info(o).tickedWhen);
        return v;
    };

    {  // LayoutIni
        RegistryKey reg = NewRegistry();
        reg.OpenKey(keys::OptimalLayout, true);
        Box(Option::LayoutIni).SetChecked(false);
        AutoLayoutValuePresent = 0;
        if (reg.ValueExists(L"EnableAutoLayout")) {
            AutoLayoutValuePresent = 1;
            Box(Option::LayoutIni).SetChecked(reg.ReadInteger(L"EnableAutoLayout") == 0);
        }
        reg.CloseKey();
    }
    if (IndexingServicePresent) {
        tickByValue(Option::Indexing);
    } else {
        Box(Option::Indexing).SetChecked(true);
        Box(Option::Indexing).SetEnabled(false);
    }
    {  // BootDefrag
        RegistryKey reg = NewRegistry();
        reg.OpenKey(keys::BootOptimizeFunction, true);
        Box(Option::BootDefrag).SetChecked(false);
        BootOptimizeValuePresent = 0;
        if (reg.ValueExists(L"Enable")) {
            BootOptimizeValuePresent = 1;
            Box(Option::BootDefrag).SetChecked(reg.ReadString(L"Enable") == L"N");
        }
        reg.CloseKey();
    }
    tickByValue(Option::SystemCache);
    tickByValue(Option::PagingExecutive);
    if (tickByValue(Option::Superfetch) == 0) {
        RegistryKey reg = NewRegistry();
        reg.OpenKey(keys::SysMain, true);
        reg.WriteInteger(L"Start", 4);
        reg.CloseKey();
        RunHiddenCommand(commands::StopSysMain);
    }
    tickByValue(Option::Prefetcher);
    if (IsServer == 0) {
        RegistryKey reg = NewRegistry();
        reg.OpenKey(keys::SystemRestorePolicy, true);
        Box(Option::SystemRestore).SetChecked(false);
        DisableSRValuePresent = 0;
        if (reg.ValueExists(L"DisableSR")) {
            DisableSRValuePresent = 1;
            Box(Option::SystemRestore).SetChecked(reg.ReadInteger(L"DisableSR") == 1);
        }
        reg.CloseKey();
    } else {
        Box(Option::SystemRestore).SetChecked(true);
        Box(Option::SystemRestore).SetEnabled(false);
    }
    tickByValue(Option::ShortNames);
    tickByValue(Option::NtfsMemory);
    if (DefragServicePresent) {
        if (readInt(Option::DefragService) == 4) {
            Box(Option::DefragService).SetChecked(true);
            defragLink.SetEnabled(false);
            RunHiddenCommand(commands::StopDefrag);
        } else {
            Box(Option::DefragService).SetChecked(false);
        }
    } else {
        Box(Option::DefragService).SetChecked(true);
        Box(Option::DefragService).SetEnabled(false);
        defragLink.SetEnabled(false);
    }
    tickByValue(Option::ClearPageFile);
}

void MainWindow::OnSuperfetchToggled() {
    SuperfetchTouched = 1;
    PendingChanges = 1;
}
void MainWindow::OnPrefetcherToggled() {
    PrefetcherTouched = 1;
    PendingChanges = 1;
}
void MainWindow::OnPagingExecutiveToggled() {
    PagingExecutiveTouched = 1;
    PendingChanges = 1;
}
void MainWindow::OnSystemRestoreToggled() {
    SystemRestoreFlag = 0;
    if (DisableSRValuePresent == 1) PendingChanges = 1;
}
void MainWindow::OnIndexingToggled() {
    IndexingTouched = 1;
    PendingChanges = 1;
}
void MainWindow::OnSystemCacheToggled() {
    SystemCacheTouched = 1;
    PendingChanges = 1;
}
void MainWindow::OnLayoutIniToggled() {
    LayoutIniTouched = 1;
    if (AutoLayoutValuePresent == 1) PendingChanges = 1;
}
void MainWindow::OnBootDefragToggled() {
    BootDefragTouched = 1;
    if (BootOptimizeValuePresent == 1) PendingChanges = 1;
}
void MainWindow::OnHibernationToggled() {
    HibernationFlag = 0;
    PendingChanges = 1;
}
void MainWindow::OnShortNamesToggled() {
    ShortNamesTouched = 1;
    PendingChanges = 1;
}
void MainWindow::OnDefragServiceToggled() {
    DefragServiceFlag = 0;
    PendingChanges = 1;
}
void MainWindow::OnNtfsMemoryToggled() {
    NtfsMemoryTouched = 1;
    PendingChanges = 1;
}
void MainWindow::OnClearPageFileToggled() {
    ClearPageFileTouched = 1;
    PendingChanges = 1;
}

void MainWindow::Apply() {
    bool layoutNew = AutoLayoutValuePresent == 0 && Box(Option::LayoutIni).checked;
    bool restoreNew =
        DisableSRValuePresent == 0 && Box(Option::SystemRestore).checked && Box(Option::SystemRestore).enabled;
    bool bootNew = BootOptimizeValuePresent == 0 && Box(Option::BootDefrag).checked;
    if (layoutNew || restoreNew || bootNew) PendingChanges = 1;
    if (layoutNew) AutoLayoutValuePresent = 1;
    if (restoreNew) DisableSRValuePresent = 1;
    if (bootNew) BootOptimizeValuePresent = 1;

    // Layout.ini lives in the Windows directory's Prefetch folder, wherever Windows is.
    // Without a Windows directory there is no file to delete: a bare \Prefetch path would hit the current drive.
    Str win = WindowsDirectory();
    Str layoutIni = win.empty() ? Str() : win + L"\\Prefetch\\Layout.ini";

    if (TrimWasOn == 0 && Box(Option::Trim).checked) {
        RunHiddenCommand(commands::TrimOn);
        TrimWasOn = 1;
        TrimTouched = 1;
        PendingChanges = 1;
    }
    RunHiddenCommand(Box(Option::Hibernation).checked ? commands::HibernationOff : commands::HibernationOn);

    auto writeInt = [this](const wchar_t* key, const wchar_t* name, std::int32_t v) {
        RegistryKey reg = NewRegistry();
        reg.OpenKey(key, true);
        reg.WriteInteger(name, v);
        reg.CloseKey();
    };
    auto writeOption = [&](Option o) {
        const OptionInfo& row = Info(o);
        writeInt(row.key, row.value, Box(o).checked ? row.applyTicked : row.applyCleared);
    };

    bool ok = Guarded([&] {
        ApplyPageFileRemoval();
        ApplyAhci();
        if (Box(Option::Indexing).enabled) writeOption(Option::Indexing);
        if (AutoLayoutValuePresent == 1) {
            if (Box(Option::LayoutIni).checked) {
                if (!layoutIni.empty()) platform.files.DeleteFile(layoutIni);
                RegistryKey reg = NewRegistry();
                reg.OpenKey(keys::OptimalLayout, true);
                reg.WriteInteger(L"EnableAutoLayout", 0);
                reg.DeleteValue(L"LayoutFilePath");
                reg.CloseKey();
            } else {
                writeInt(keys::OptimalLayout, L"EnableAutoLayout", 1);
            }
        }
        if (BootOptimizeValuePresent == 1) {
            RegistryKey reg = NewRegistry();
            reg.OpenKey(keys::BootOptimizeFunction, true);
            reg.WriteString(L"Enable", Box(Option::BootDefrag).checked ? L"N" : L"Y");
            reg.CloseKey();
        }
        writeOption(Option::SystemCache);
        writeOption(Option::PagingExecutive);
        if (Box(Option::Superfetch).checked) {
            RunHiddenCommand(commands::StopSysMain);
            writeOption(Option::Superfetch);
            RunHiddenCommand(commands::DisableSysMain);
            StartSysMainOnExit = 0;
        } else {
            RunHiddenCommand(commands::AutoSysMain);
            writeOption(Option::Superfetch);
            StartSysMainOnExit = 1;
        }
        writeOption(Option::Prefetcher);
        if (IsServer == 0 && DisableSRValuePresent == 1) writeOption(Option::SystemRestore);
        writeOption(Option::ShortNames);
        writeOption(Option::NtfsMemory);
        if (Box(Option::DefragService).enabled) {
            if (Box(Option::DefragService).checked) {
                RunHiddenCommand(commands::StopDefrag);
                RunHiddenCommand(commands::DisableDefrag);
                defragLink.SetEnabled(false);
            } else {
                RunHiddenCommand(commands::DemandDefrag);
                defragLink.SetEnabled(true);
            }
        }
        if (Box(Option::ClearPageFile).enabled) writeOption(Option::ClearPageFile);
    });
    if (!ok) return;

    bool any = SuperfetchTouched || PrefetcherTouched || TrimTouched || PagingExecutiveTouched || SystemCacheTouched ||
               BootDefragTouched || LayoutIniTouched || ShortNamesTouched || IndexingTouched || NtfsMemoryTouched ||
               ClearPageFileTouched || PageFileRemovalRequested || AhciRequested || HibernationFlag ||
               SystemRestoreFlag || DefragServiceFlag;
    ChangesApplied = any ? 1 : 0;
    if (PendingChanges == 1 && appliedNotice) ShowNotice(*appliedNotice);
}

bool MainWindow::RestartWanted() const {
    if (ChangesApplied != 1) return false;
    return SuperfetchTouched || PrefetcherTouched || TrimTouched || PagingExecutiveTouched || SystemCacheTouched ||
           (BootDefragTouched && BootOptimizeValuePresent) || (LayoutIniTouched && AutoLayoutValuePresent) ||
           ShortNamesTouched || IndexingTouched || NtfsMemoryTouched || ClearPageFileTouched ||
           PageFileRemovalRequested || AhciRequested;
}

}  // namespace korvane
