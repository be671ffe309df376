// Reading the real state at start, the option boxes' click handling, and apply.
#include "core/dialogs.h"
#include "core/main_window.h"
#include "core/trim.h"

namespace korvane {

namespace {
constexpr unsigned kTrimQueryTimeoutMs = 30000;
constexpr size_t kTrimQueryMaxBytes = 64 * 1024;
}  // namespace

bool MainWindow::OptionAvailable(Option option) const {
    switch (option) {
        case Option::Indexing: return indexingServicePresent;
        case Option::SystemRestore: return !isServer;
        case Option::DefragService: return defragServicePresent;
        // Without a page file there is nothing to clear; after its removal the value is fixed at 0.
        case Option::ClearPageFile: return pageFile == PageFileState::Present;
        default: return true;
    }
}

// fsutil by its full path, no command interpreter between: the answer comes back through a pipe.
void MainWindow::StartTrimQuery() {
    trimQueryStarted_ = true;
    Str sys = platform.system.SystemDirectory();
    if (sys.empty()) return;
    Str fsutil = sys + L"\\fsutil.exe";
    trimQuery_ = platform.processes.StartCaptured(fsutil, L"\"" + fsutil + L"\" " + commands::TrimQueryArguments, sys,
                                                  kTrimQueryTimeoutMs, kTrimQueryMaxBytes);
}

void MainWindow::ReadState() {
    // TRIM: no answer counts as off.
    if (!trimQueryStarted_) StartTrimQuery();
    std::optional<Bytes> out;
    if (trimQuery_) {
        out = trimQuery_->Collect();
        trimQuery_.reset();
    }
    trimQueryOutput.lines = out ? SplitLines(TrimOutputText(*out)) : std::vector<Str>{};
    trimWasOn = TrimLineSaysOn(trimQueryOutput.lines.empty() ? Str() : trimQueryOutput.lines[0]);
    if (trimWasOn) Box(Option::Trim).SetChecked(true);

    // Hibernation: the file in the root of the Windows drive, hidden and system files included.
    Str win = WindowsDirectory();
    std::optional<Str> hiber =
        win.empty() ? std::nullopt : platform.files.FindFirstName(win.substr(0, 1) + L":\\hiberfil.sys");
    Box(Option::Hibernation).SetChecked(!(hiber && *hiber == L"hiberfil.sys"));

    DetectAhci();
    DetectPageFile();

    // Values Windows may lack get their defaults written, so that every box reads a value.
    for (const OptionInfo& row : kCatalogue) {
        if (!row.createdWhenMissing) continue;
        RegistryKey reg = NewRegistry();
        reg.OpenKey(row.key, true);
        if (!reg.ValueExists(row.value)) reg.WriteInteger(row.value, row.missingDefault);
        reg.CloseKey();
    }
    DetectPageFileFinish();

    {
        RegistryKey reg = NewRegistry();
        reg.OpenKey(keys::DefragSvc, true);
        if (!reg.ValueExists(L"Start")) defragServicePresent = false;
        reg.CloseKey();
        reg.OpenKey(keys::WSearch, true);
        if (!reg.ValueExists(L"Start")) indexingServicePresent = false;
        reg.CloseKey();
        reg.OpenKey(keys::WSearch, true);
        if (!reg.ValueExists(L"DelayedAutoStart")) indexingServicePresent = false;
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
    // The options whose value may be missing: a missing value leaves the box clear.
    auto tickIfPresent = [&](Option o, bool* present) {
        const OptionInfo& row = Info(o);
        RegistryKey reg = NewRegistry();
        reg.OpenKey(row.key, true);
        Box(o).SetChecked(false);
        *present = reg.ValueExists(row.value);
        if (*present)
            Box(o).SetChecked(row.kind == ValueKind::String ? reg.ReadString(row.value) == row.tickedText
                                                            : reg.ReadInteger(row.value) == row.tickedWhen);
        reg.CloseKey();
    };
    auto greyTicked = [&](Option o) {
        Box(o).SetChecked(true);
        Box(o).SetEnabled(false);
    };

    tickIfPresent(Option::LayoutIni, &autoLayoutValuePresent);
    if (indexingServicePresent)
        tickByValue(Option::Indexing);
    else
        greyTicked(Option::Indexing);
    tickIfPresent(Option::BootDefrag, &bootOptimizeValuePresent);
    tickByValue(Option::SystemCache);
    tickByValue(Option::PagingExecutive);
    if (tickByValue(Option::Superfetch) == 0) {
        // Superfetch off in the registry: its service is made to agree.
        RegistryKey reg = NewRegistry();
        reg.OpenKey(keys::SysMain, true);
        reg.WriteInteger(L"Start", 4);
        reg.CloseKey();
        RunHiddenCommand(commands::StopSysMain);
    }
    tickByValue(Option::Prefetcher);
    if (!isServer)
        tickIfPresent(Option::SystemRestore, &disableSRValuePresent);
    else
        greyTicked(Option::SystemRestore);
    tickByValue(Option::ShortNames);
    tickByValue(Option::NtfsMemory);
    if (defragServicePresent) {
        if (readInt(Option::DefragService) == Info(Option::DefragService).tickedWhen) {
            Box(Option::DefragService).SetChecked(true);
            defragLink.SetEnabled(false);
            RunHiddenCommand(commands::StopDefrag);
        } else {
            Box(Option::DefragService).SetChecked(false);
        }
    } else {
        greyTicked(Option::DefragService);
        defragLink.SetEnabled(false);
    }
    tickByValue(Option::ClearPageFile);
}

void MainWindow::OnOptionToggled(Option option) {
    const OptionInfo& row = Info(option);
    if (row.restart) touched.Add(option);
    // A box whose value does not exist yet is only marked by apply (see Apply).
    bool valueExists = true;
    if (option == Option::SystemRestore) valueExists = disableSRValuePresent;
    if (option == Option::LayoutIni) valueExists = autoLayoutValuePresent;
    if (option == Option::BootDefrag) valueExists = bootOptimizeValuePresent;
    if (valueExists) pendingChanges = true;
}

void MainWindow::Apply() {
    // A ticked box whose value does not exist yet creates it now.
    bool layoutNew = !autoLayoutValuePresent && Box(Option::LayoutIni).checked;
    bool restoreNew =
        !disableSRValuePresent && Box(Option::SystemRestore).checked && OptionAvailable(Option::SystemRestore);
    bool bootNew = !bootOptimizeValuePresent && Box(Option::BootDefrag).checked;
    if (layoutNew || restoreNew || bootNew) pendingChanges = true;
    if (layoutNew) autoLayoutValuePresent = true;
    if (restoreNew) disableSRValuePresent = true;
    if (bootNew) bootOptimizeValuePresent = true;

    // Layout.ini lives in the Windows directory's Prefetch folder, wherever Windows is.
    // Without a Windows directory there is no file to delete: a bare \Prefetch path would hit the current drive.
    Str win = WindowsDirectory();
    Str layoutIni = win.empty() ? Str() : win + L"\\Prefetch\\Layout.ini";

    if (!trimWasOn && Box(Option::Trim).checked) {
        RunHiddenCommand(commands::TrimOn);
        trimWasOn = true;
        touched.Add(Option::Trim);
        pendingChanges = true;
    }
    RunHiddenCommand(Box(Option::Hibernation).checked ? commands::HibernationOff : commands::HibernationOn);

    auto writeOption = [&](Option o) {
        const OptionInfo& row = Info(o);
        const bool ticked = Box(o).checked;
        RegistryKey reg = NewRegistry();
        reg.OpenKey(row.key, true);
        if (row.kind == ValueKind::String)
            reg.WriteString(row.value, ticked ? row.tickedText : row.clearedText);
        else
            reg.WriteInteger(row.value, ticked ? row.applyTicked : row.applyCleared);
        reg.CloseKey();
    };

    bool ok = Guarded([&] {
        ApplyPageFileRemoval();
        ApplyAhci();
        if (OptionAvailable(Option::Indexing)) writeOption(Option::Indexing);
        if (autoLayoutValuePresent) {
            if (Box(Option::LayoutIni).checked) {
                if (!layoutIni.empty()) platform.files.DeleteFile(layoutIni);
                const OptionInfo& row = Info(Option::LayoutIni);
                RegistryKey reg = NewRegistry();
                reg.OpenKey(row.key, true);
                reg.WriteInteger(row.value, row.applyTicked);
                reg.DeleteValue(L"LayoutFilePath");
                reg.CloseKey();
            } else {
                writeOption(Option::LayoutIni);
            }
        }
        if (bootOptimizeValuePresent) writeOption(Option::BootDefrag);
        writeOption(Option::SystemCache);
        writeOption(Option::PagingExecutive);
        // The service follows the Superfetch value; stopped now, or started again when the program ends.
        if (Box(Option::Superfetch).checked) {
            RunHiddenCommand(commands::StopSysMain);
            writeOption(Option::Superfetch);
            RunHiddenCommand(commands::DisableSysMain);
            startSysMainOnExit = false;
        } else {
            RunHiddenCommand(commands::AutoSysMain);
            writeOption(Option::Superfetch);
            startSysMainOnExit = true;
        }
        writeOption(Option::Prefetcher);
        if (!isServer && disableSRValuePresent) writeOption(Option::SystemRestore);
        writeOption(Option::ShortNames);
        writeOption(Option::NtfsMemory);
        if (OptionAvailable(Option::DefragService)) {
            if (Box(Option::DefragService).checked) {
                RunHiddenCommand(commands::StopDefrag);
                RunHiddenCommand(commands::DisableDefrag);
                defragLink.SetEnabled(false);
            } else {
                RunHiddenCommand(commands::DemandDefrag);
                defragLink.SetEnabled(true);
            }
        }
        if (OptionAvailable(Option::ClearPageFile)) writeOption(Option::ClearPageFile);
    });
    if (!ok) return;

    // Hibernation, system protection and the defragmentation service take effect at once:
    // they are never counted as changes that want a restart.
    changesApplied = touched.Any() || pageFileRemovalRequested || ahciRequested;
    if (pendingChanges && appliedNotice) ShowNotice(*appliedNotice);
}

bool MainWindow::RestartWanted() const {
    if (!changesApplied) return false;
    for (const OptionInfo& row : kCatalogue) {
        if (!row.restart || !touched.Has(row.option)) continue;
        // A value that still does not exist was not written.
        if (row.option == Option::BootDefrag && !bootOptimizeValuePresent) continue;
        if (row.option == Option::LayoutIni && !autoLayoutValuePresent) continue;
        return true;
    }
    return pageFileRemovalRequested || ahciRequested;
}

}  // namespace korvane
