// Reading the real state at start, the option boxes' click actions, and apply.
#include "core/Unit1.h"

#include "core/dialogs.h"
#include "core/trim.h"

namespace korvane {

namespace {
// Mirrors the machine's state into the option boxes, records what the user changes, and writes the
// boxes back on apply. ReadState fills in missing registry values, ticks or locks the boxes and
// notes which optional values exist. The click handlers only set flags; Button1Click turns boxes
// into commands and registry writes, driven by the option table. SetChecked runs a box's click
// handling when the box really changes, so reading or loading raises the same flags as a user's
// click. RestartWanted depends on ChangesApplied, which only a completed apply sets.
constexpr unsigned kTrimQueryTimeoutMs = 30000;
constexpr size_t kTrimQueryMaxBytes = 64 * 1024;
}  // namespace

void TForm1::ReadState() {
    // TRIM: the query's output comes back through a pipe; no answer counts as off.
    Str sys = platform.system.SystemDirectory();
    // Stays empty when there is no system directory or no answer; both end as an empty Memo1 and
    // TrimWasOn 0.
    std::optional<Bytes> out;
    if (!sys.empty()) {
        Str cmd = sys + L"\\cmd.exe";
        // The /d switch skips cmd's AutoRun commands, whose output could otherwise come before the
        // answer; only the first line is examined below.
        out = platform.processes.RunCaptured(cmd, L"\"" + cmd + L"\" /d /c " + commands::TrimQuery, sys,
                                             kTrimQueryTimeoutMs, kTrimQueryMaxBytes);
    }
    Memo1.lines = out ? SplitLines(TrimOutputText(*out)) : std::vector<Str>{};
    // TrimWasOn does more than tick the box: Ctrl+Z and snapshot loading leave CheckBox3 alone
    // once it is 1, and apply skips the TRIM command.
    if (TrimLineSaysOn(Memo1.lines.empty() ? Str() : Memo1.lines[0])) {
        CheckBox3.SetChecked(true);
        TrimWasOn = 1;
    } else {
        TrimWasOn = 0;
    }

    // Hibernation: the file in the root of the Windows drive, hidden and system files included.
    Str win = WindowsDirectory();
    std::optional<Str> hiber =
        win.empty() ? std::nullopt : platform.files.FindFirstName(win.substr(0, 1) + L":\\hiberfil.sys");
    // Ticked means hibernation is off. With Windows in D:\Windows the search is for
    // D:\hiberfil.sys; finding it clears the box, while no match or no Windows directory ticks it.
    CheckBox10.SetChecked(!(hiber && *hiber == L"hiberfil.sys"));

    DetectAhci();
    DetectPageFile();

    // Gives each missing value its table default so that the reads further down find something.
    // LayoutIni, BootDefrag and SystemRestore are left out because their absence is itself
    // recorded.
    for (Option o : {Option::Superfetch, Option::Prefetcher, Option::PagingExecutive, Option::SystemCache,
                     Option::NtfsMemory, Option::ShortNames, Option::ClearPageFile}) {
        const OptionInfo& row = Info(o);
        TRegistry reg = NewRegistry();
        reg.OpenKey(row.key, true);
        if (!reg.ValueExists(row.value)) reg.WriteInteger(row.value, row.missingDefault);
        reg.CloseKey();
    }
    // Must follow the defaults and precede the ClearPageFile read at the end: with no page file it
    // overwrites that value with 0 and locks CheckBox14.
    DetectPageFileFinish();

    {
        TRegistry reg = NewRegistry();
        reg.OpenKey(keys::DefragSvc, true);
        if (!reg.ValueExists(L"Start")) DefragServicePresent = false;
        reg.CloseKey();
        reg.OpenKey(keys::WSearch, true);
        if (!reg.ValueExists(L"Start")) IndexingServicePresent = false;
        reg.CloseKey();
        // Both Start and DelayedAutoStart must exist; missing either one marks the indexing
        // service absent, which ticks and locks CheckBox6 below.
        reg.OpenKey(keys::WSearch, true);
        if (!reg.ValueExists(L"DelayedAutoStart")) IndexingServicePresent = false;
        reg.CloseKey();
    }

    auto readInt = [this](Option o) {
        TRegistry reg = NewRegistry();
        reg.OpenKeyReadOnly(Info(o).key);
        std::int32_t v = reg.ReadInteger(Info(o).value);
        reg.CloseKey();
        return v;
    };
    // Ticks the box when the stored value equals the row's tickedWhen, and returns the raw value
    // so that a caller can act on it too.
    auto tickByValue = [&](Option o) {
        std::int32_t v = readInt(o);
        Box(o).SetChecked(v == Info(o).tickedWhen);
        return v;
    };

    {  // LayoutIni
        TRegistry reg = NewRegistry();
        reg.OpenKey(keys::OptimalLayout, true);
        CheckBox8.SetChecked(false);
        // Absence is remembered instead of being filled with a default: apply leaves this setting
        // alone until the user ticks the box for the first time.
        AutoLayoutValuePresent = 0;
        if (reg.ValueExists(L"EnableAutoLayout")) {
            AutoLayoutValuePresent = 1;
            CheckBox8.SetChecked(reg.ReadInteger(L"EnableAutoLayout") == 0);
        }
        reg.CloseKey();
    }
    if (IndexingServicePresent) {
        tickByValue(Option::Indexing);
    } else {
        CheckBox6.SetChecked(true);
        CheckBox6.SetEnabled(false);
    }
    {  // BootDefrag
        TRegistry reg = NewRegistry();
        reg.OpenKey(keys::BootOptimizeFunction, true);
        CheckBox9.SetChecked(false);
        BootOptimizeValuePresent = 0;
        if (reg.ValueExists(L"Enable")) {
            BootOptimizeValuePresent = 1;
            CheckBox9.SetChecked(reg.ReadString(L"Enable") == L"N");
        }
        reg.CloseKey();
    }
    tickByValue(Option::SystemCache);
    tickByValue(Option::PagingExecutive);
    // A stored Superfetch value of 0 also brings the SysMain service into line at start-up,
    // without waiting for an apply.
    if (tickByValue(Option::Superfetch) == 0) {
        TRegistry reg = NewRegistry();
        reg.OpenKey(keys::SysMain, true);
        reg.WriteInteger(L"Start", 4);
        reg.CloseKey();
        RunHiddenCommand(commands::StopSysMain);
    }
    tickByValue(Option::Prefetcher);
    if (IsServer == 0) {
        TRegistry reg = NewRegistry();
        reg.OpenKey(keys::SystemRestorePolicy, true);
        CheckBox5.SetChecked(false);
        DisableSRValuePresent = 0;
        if (reg.ValueExists(L"DisableSR")) {
            DisableSRValuePresent = 1;
            CheckBox5.SetChecked(reg.ReadInteger(L"DisableSR") == 1);
        }
        reg.CloseKey();
    } else {
        // On a server the restore policy is neither read here nor written by apply; the locked
        // tick also keeps Ctrl+Z and snapshots from changing it.
        CheckBox5.SetChecked(true);
        CheckBox5.SetEnabled(false);
    }
    tickByValue(Option::ShortNames);
    tickByValue(Option::NtfsMemory);
    if (DefragServicePresent) {
        if (readInt(Option::DefragService) == 4) {
            CheckBox12.SetChecked(true);
            // Label4 opens the defragmentation tool, so it is disabled whenever the service is off
            // or absent.
            Label4.SetEnabled(false);
            RunHiddenCommand(commands::StopDefrag);
        } else {
            CheckBox12.SetChecked(false);
        }
    } else {
        CheckBox12.SetChecked(true);
        CheckBox12.SetEnabled(false);
        Label4.SetEnabled(false);
    }
    tickByValue(Option::ClearPageFile);
}

void TForm1::CheckBox1Click() {
    SuperfetchTouched = 1;
    PendingChanges = 1;
}
void TForm1::CheckBox2Click() {
    PrefetcherTouched = 1;
    PendingChanges = 1;
}
void TForm1::CheckBox4Click() {
    PagingExecutiveTouched = 1;
    PendingChanges = 1;
}
// Without a DisableSR value, a click alone leaves nothing pending, because clearing the box again
// would change nothing. Button1Click raises PendingChanges itself if the box is still ticked.
// CheckBox8 and CheckBox9 follow the same rule.
void TForm1::CheckBox5Click() {
    SystemRestoreFlag = 0;
    if (DisableSRValuePresent == 1) PendingChanges = 1;
}
void TForm1::CheckBox6Click() {
    IndexingTouched = 1;
    PendingChanges = 1;
}
void TForm1::CheckBox7Click() {
    SystemCacheTouched = 1;
    PendingChanges = 1;
}
void TForm1::CheckBox8Click() {
    LayoutIniTouched = 1;
    if (AutoLayoutValuePresent == 1) PendingChanges = 1;
}
void TForm1::CheckBox9Click() {
    BootDefragTouched = 1;
    if (BootOptimizeValuePresent == 1) PendingChanges = 1;
}
void TForm1::CheckBox10Click() {
    HibernationFlag = 0;
    PendingChanges = 1;
}
void TForm1::CheckBox11Click() {
    ShortNamesTouched = 1;
    PendingChanges = 1;
}
void TForm1::CheckBox12Click() {
    DefragServiceFlag = 0;
    PendingChanges = 1;
}
void TForm1::CheckBox13Click() {
    NtfsMemoryTouched = 1;
    PendingChanges = 1;
}
void TForm1::CheckBox14Click() {
    ClearPageFileTouched = 1;
    PendingChanges = 1;
}

void TForm1::Button1Click() {
    // Example: EnableAutoLayout is absent and CheckBox8 is ticked, so layoutNew is true, the
    // presence flag becomes 1 and the guarded block writes 0. If the box is clear, the flag stays
    // 0 and nothing is written. Once the flag is 1, a later untick writes 1.
    bool layoutNew = AutoLayoutValuePresent == 0 && CheckBox8.checked;
    // The enabled test keeps out the locked tick that ReadState sets on a server.
    bool restoreNew = DisableSRValuePresent == 0 && CheckBox5.checked && CheckBox5.enabled;
    bool bootNew = BootOptimizeValuePresent == 0 && CheckBox9.checked;
    if (layoutNew || restoreNew || bootNew) PendingChanges = 1;
    if (layoutNew) AutoLayoutValuePresent = 1;
    if (restoreNew) DisableSRValuePresent = 1;
    if (bootNew) BootOptimizeValuePresent = 1;

    // Layout.ini lives in the Windows directory's Prefetch folder, wherever Windows is.
    // Without a Windows directory there is no file to delete: a bare \Prefetch path would hit the current drive.
    Str win = WindowsDirectory();
    Str layoutIni = win.empty() ? Str() : win + L"\\Prefetch\\Layout.ini";

    // TRIM is only ever switched on here. Setting TrimWasOn stops a second apply from running the
    // command again.
    if (TrimWasOn == 0 && CheckBox3.checked) {
        RunHiddenCommand(commands::TrimOn);
        TrimWasOn = 1;
        TrimTouched = 1;
        PendingChanges = 1;
    }
    // Runs on every apply, changed or not, and outside the guard below.
    RunHiddenCommand(CheckBox10.checked ? commands::HibernationOff : commands::HibernationOn);

    auto writeInt = [this](const wchar_t* key, const wchar_t* name, std::int32_t v) {
        TRegistry reg = NewRegistry();
        reg.OpenKey(key, true);
        reg.WriteInteger(name, v);
        reg.CloseKey();
    };
    auto writeOption = [&](Option o) {
        const OptionInfo& row = Info(o);
        writeInt(row.key, row.value, Box(o).checked ? row.applyTicked : row.applyCleared);
    };

    // An exception skips the remaining steps, shows the error and ends the program. Writes already
    // made stay, as nothing is rolled back, and ChangesApplied is not updated.
    bool ok = Guarded([&] {
        // Comes first because it may lock CheckBox14, which the last step of this block tests
        // before writing.
        ApplyPageFileRemoval();
        ApplyAhci();
        if (CheckBox6.enabled) writeOption(Option::Indexing);
        if (AutoLayoutValuePresent == 1) {
            if (CheckBox8.checked) {
                if (!layoutIni.empty()) platform.files.DeleteFile(layoutIni);
                TRegistry reg = NewRegistry();
                reg.OpenKey(keys::OptimalLayout, true);
                reg.WriteInteger(L"EnableAutoLayout", 0);
                reg.DeleteValue(L"LayoutFilePath");
                reg.CloseKey();
            } else {
                writeInt(keys::OptimalLayout, L"EnableAutoLayout", 1);
            }
        }
        if (BootOptimizeValuePresent == 1) {
            TRegistry reg = NewRegistry();
            reg.OpenKey(keys::BootOptimizeFunction, true);
            reg.WriteString(L"Enable", CheckBox9.checked ? L"N" : L"Y");
            reg.CloseKey();
        }
        writeOption(Option::SystemCache);
        writeOption(Option::PagingExecutive);
        // Ticked: the service is stopped before the value is written and disabled afterwards.
        // Cleared: it is set to start automatically but not started here; StartSysMainOnExit
        // records that a start is still due.
        if (CheckBox1.checked) {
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
        // A locked box means that ReadState found no such service, so no service command is
        // issued.
        if (CheckBox12.enabled) {
            if (CheckBox12.checked) {
                RunHiddenCommand(commands::StopDefrag);
                RunHiddenCommand(commands::DisableDefrag);
                Label4.SetEnabled(false);
            } else {
                RunHiddenCommand(commands::DemandDefrag);
                Label4.SetEnabled(true);
            }
        }
        // Skipped when there is no page file or its removal was just applied, so the 0 written in
        // those cases stands.
        if (CheckBox14.enabled) writeOption(Option::ClearPageFile);
    });
    if (!ok) return;

    // The touched flags are not cleared here, so they add up over several applies in one session.
    bool any = SuperfetchTouched || PrefetcherTouched || TrimTouched || PagingExecutiveTouched || SystemCacheTouched ||
               BootDefragTouched || LayoutIniTouched || ShortNamesTouched || IndexingTouched || NtfsMemoryTouched ||
               ClearPageFileTouched || PageFileRemovalRequested || AhciRequested || HibernationFlag ||
               SystemRestoreFlag || DefragServiceFlag;
    ChangesApplied = any ? 1 : 0;
    if (PendingChanges == 1 && Form4) ShowNotice(*Form4);
}

bool TForm1::RestartWanted() const {
    // Changes that were clicked but not applied never ask for a restart.
    if (ChangesApplied != 1) return false;
    // Two boxes count only if their value exists. Ticking and unticking CheckBox9 with no Enable
    // value sets BootDefragTouched but writes nothing, so it must not ask for a restart.
    return SuperfetchTouched || PrefetcherTouched || TrimTouched || PagingExecutiveTouched || SystemCacheTouched ||
           (BootDefragTouched && BootOptimizeValuePresent) || (LayoutIniTouched && AutoLayoutValuePresent) ||
           ShortNamesTouched || IndexingTouched || NtfsMemoryTouched || ClearPageFileTouched ||
           PageFileRemovalRequested || AhciRequested;
}

}  // namespace korvane
