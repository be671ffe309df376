// Apply: the plan to registry values and commands, in order, with the guards and flags.
#include <gtest/gtest.h>

#include <algorithm>

#include "machine.h"

namespace korvane::test {
namespace {

const std::string &kPf = kPrefetch, &kM = kMM, &kF = kFs, &kRestore = kRestorePolicy;

// Whether the window would show that the changes were applied: something is not yet confirmed.
bool NoticeDue(const Tuner& t) { return t.plan().pendingChanges; }

TEST(Apply, EveryTickedBoxIsWrittenInOrder) {
    Machine w;
    w.registry.SetString(kLayout, "LayoutFilePath", L"C:\\Windows\\Prefetch\\Layout.ini");
    Tuner& t = w.Started();
    for (const OptionInfo& row : kCatalogue) t.Choose(row.option, true);
    ASSERT_TRUE(w.Apply());
    EXPECT_EQ(w.Changes(), (std::vector<std::string>{
                               "cmd /c fsutil behavior set disabledeletenotify 0",
                               "cmd /c powercfg /h off",
                               "reg set " + kWSearch + "\\Start = dword 4",
                               "file delete c:\\windows\\prefetch\\layout.ini",
                               "reg set " + kLayout + "\\EnableAutoLayout = dword 0",
                               "reg delete " + kLayout + "\\LayoutFilePath",
                               "reg set " + kBoot + "\\Enable = sz N",
                               "reg set " + kM + "\\LargeSystemCache = dword 1",
                               "reg set " + kM + "\\DisablePagingExecutive = dword 1",
                               "cmd /c sc stop SysMain",
                               "reg set " + kPf + "\\EnableSuperfetch = dword 0",
                               "cmd /c sc config SysMain start= disabled",
                               "reg set " + kPf + "\\EnablePrefetcher = dword 0",
                               "reg set " + kRestore + "\\DisableSR = dword 1",
                               "reg set " + kF + "\\NtfsDisable8dot3NameCreation = dword 1",
                               "reg set " + kF + "\\NtfsMemoryUsage = dword 2",
                               "cmd /c sc stop defragsvc",
                               "cmd /c sc config defragsvc start= disabled",
                               "reg set " + kM + "\\ClearPageFileAtShutdown = dword 0",
                           }));
    EXPECT_FALSE(t.state().defragScheduleOffered);
    EXPECT_FALSE(t.StartsSysMainOnExit());
    EXPECT_TRUE(t.ChangesApplied());
    EXPECT_TRUE(t.state().trimOn);
    EXPECT_TRUE(t.plan().needsRestart.Has(Option::Trim));
    EXPECT_TRUE(NoticeDue(t));
    EXPECT_EQ(w.registry.openKeys(), 0);
}

TEST(Apply, EveryClearedBoxIsWrittenInOrder) {
    Machine w;
    w.registry.SetDword(kDefrag, "Start", 4);  // the schedule action starts hidden
    Tuner& t = w.Started();
    ASSERT_FALSE(t.state().defragScheduleOffered);
    for (const OptionInfo& row : kCatalogue) t.Choose(row.option, false);
    ASSERT_TRUE(w.Apply());
    EXPECT_EQ(w.Changes(), (std::vector<std::string>{
                               "cmd /c powercfg /h on",
                               "reg set " + kWSearch + "\\Start = dword 2",
                               "reg set " + kLayout + "\\EnableAutoLayout = dword 1",
                               "reg set " + kBoot + "\\Enable = sz Y",
                               "reg set " + kM + "\\LargeSystemCache = dword 0",
                               "reg set " + kM + "\\DisablePagingExecutive = dword 0",
                               "cmd /c sc config SysMain start= auto",
                               "reg set " + kPf + "\\EnableSuperfetch = dword 3",
                               "reg set " + kPf + "\\EnablePrefetcher = dword 3",
                               "reg set " + kRestore + "\\DisableSR = dword 0",
                               "reg set " + kF + "\\NtfsDisable8dot3NameCreation = dword 2",
                               "reg set " + kF + "\\NtfsMemoryUsage = dword 0",
                               "cmd /c sc config defragsvc start= demand",
                               "reg set " + kM + "\\ClearPageFileAtShutdown = dword 1",
                           }));
    EXPECT_TRUE(t.state().defragScheduleOffered);
    EXPECT_TRUE(t.StartsSysMainOnExit());
    EXPECT_TRUE(NoticeDue(t));
}

// Both special actions in one apply: after the command options, the page file first, then the
// driver, then the options' values; the fixed page-file box writes nothing of its own at the end.
TEST(Apply, PageFileRemovalThenTheAhciDriverBetweenTheCommandsAndTheValues) {
    Machine w;
    w.registry.SetString(kControllerClass + "\\0000", "InfSection", L"atapi_Inst");
    w.registry.SetDword(kM, "ClearPageFileAtShutdown", 1);
    Tuner& t = w.Started();
    ASSERT_TRUE(t.RequestPageFileRemoval());
    ASSERT_TRUE(t.RequestAhci());
    ASSERT_TRUE(w.Apply());
    EXPECT_EQ(w.Changes(), (std::vector<std::string>{
                               "cmd /c powercfg /h on",
                               "wmic computersystem set AutomaticManagedPagefile=False",
                               "reg set " + kM + "\\ClearPageFileAtShutdown = dword 0",
                               "reg create " + kStorahci,
                               "reg set " + kStorahci + "\\ErrorControl = dword 0",
                               "reg create " + kStorahci + "\\StartOverride",
                               "reg set " + kStorahci + "\\StartOverride\\0 = dword 0",
                               "reg set " + kWSearch + "\\Start = dword 2",
                               "reg set " + kLayout + "\\EnableAutoLayout = dword 1",
                               "reg set " + kBoot + "\\Enable = sz Y",
                               "reg set " + kM + "\\LargeSystemCache = dword 0",
                               "reg set " + kM + "\\DisablePagingExecutive = dword 0",
                               "cmd /c sc config SysMain start= auto",
                               "reg set " + kPf + "\\EnableSuperfetch = dword 3",
                               "reg set " + kPf + "\\EnablePrefetcher = dword 3",
                               "reg set " + kRestore + "\\DisableSR = dword 0",
                               "reg set " + kF + "\\NtfsDisable8dot3NameCreation = dword 2",
                               "reg set " + kF + "\\NtfsMemoryUsage = dword 0",
                               "cmd /c sc config defragsvc start= demand",
                           }));
    EXPECT_TRUE(w.Ticked(Option::ClearPageFile));
    EXPECT_EQ(t.state().pageFile, PageFileState::RemovalApplied);
    EXPECT_EQ(t.state().ahci, AhciState::NotOffered);
    EXPECT_TRUE(t.ChangesApplied());
}

// Values the program never writes read as cleared and are replaced by the cleared value.
TEST(Apply, UnusualValuesAreReplacedByTheClearedValue) {
    Machine w;
    w.registry.SetDword(kF, "NtfsMemoryUsage", 1);
    w.registry.SetDword(kF, "NtfsDisable8dot3NameCreation", 3);
    w.registry.SetString(kBoot, "Enable", L"n");
    w.Started();
    ASSERT_TRUE(w.Apply());
    EXPECT_EQ(w.registry.Dword(kF, "NtfsMemoryUsage"), 0u);
    EXPECT_EQ(w.registry.Dword(kF, "NtfsDisable8dot3NameCreation"), 2u);
    EXPECT_EQ(w.registry.String(kBoot, "Enable"), L"Y");
}

TEST(Apply, WithoutChangesWritesAllButLeavesNothingToConfirm) {
    Machine w;
    Tuner& t = w.Started();
    ASSERT_TRUE(w.Apply());
    EXPECT_EQ(w.Changes().size(), 14u);
    EXPECT_FALSE(t.ChangesApplied());
    EXPECT_TRUE(t.StartsSysMainOnExit());
    EXPECT_FALSE(NoticeDue(t));
}

TEST(Apply, LayoutIniIsInTheWindowsDirectory) {
    struct Case {
        const wchar_t* windows;
        std::vector<std::string> deleted;
    };
    for (const Case& c : {Case{L"D:\\WINNT", {"file delete d:\\winnt\\prefetch\\layout.ini"}}, Case{L"", {}}}) {
        Machine w;
        Tuner& t = w.Started();
        w.system.windowsDir = c.windows;
        t.Choose(Option::LayoutIni, true);
        ASSERT_TRUE(w.Apply());
        EXPECT_EQ(w.Entries("file delete "), c.deleted) << Narrow(c.windows);
        EXPECT_EQ(w.registry.Dword(kLayout, "EnableAutoLayout"), 0u);
    }
}

// The three options whose value may be missing: a ticked one creates it and counts as a change.
struct AbsentCase {
    Option option;
    std::string key;
    const char* name;
    bool wantsRestart;  // a change of the option counts for the restart
    std::string written;
};

const std::vector<AbsentCase>& AbsentCases() {
    static const std::vector<AbsentCase> cases = {
        {Option::LayoutIni, kLayout, "EnableAutoLayout", true, "dword 0"},
        {Option::BootDefrag, kBoot, "Enable", true, "sz N"},
        {Option::SystemRestore, kRestore, "DisableSR", false, "dword 1"},
    };
    return cases;
}

TEST(Apply, TickedOptionCreatesTheAbsentValueAndIsAChangeToConfirm) {
    for (const auto& c : AbsentCases()) {
        Machine w;
        w.registry.DeleteValue(c.key, c.name);
        Tuner& t = w.Started();
        t.Choose(c.option, true);
        EXPECT_FALSE(t.plan().pendingChanges) << c.name;  // the click alone is no pending change
        ASSERT_TRUE(w.Apply());
        EXPECT_EQ(w.Entries("reg set " + c.key),
                  std::vector<std::string>{"reg set " + c.key + "\\" + c.name + " = " + c.written})
            << c.name;
        EXPECT_TRUE(t.state().ValuePresent(c.option)) << c.name;
        EXPECT_TRUE(NoticeDue(t)) << c.name;
    }
}

TEST(Apply, ClearedOptionLeavesTheAbsentValueAlone) {
    for (const auto& c : AbsentCases()) {
        Machine w;
        w.registry.DeleteValue(c.key, c.name);
        Tuner& t = w.Started();
        t.Choose(c.option, true);
        t.Choose(c.option, false);
        ASSERT_TRUE(w.Apply());
        EXPECT_TRUE(w.Entries("reg set " + c.key).empty()) << c.name;
        EXPECT_TRUE(w.Entries("file delete").empty()) << c.name;
        EXPECT_FALSE(t.state().ValuePresent(c.option)) << c.name;
        EXPECT_FALSE(NoticeDue(t)) << c.name;
        EXPECT_EQ(t.ChangesApplied(), c.wantsRestart) << c.name;
    }
}

TEST(Apply, ServerNeverWritesDisableSR) {
    Machine w;
    w.registry.SetString(kCurrentVersion, "InstallationType", L"server");
    w.Started();
    ASSERT_TRUE(w.Apply());
    EXPECT_TRUE(w.Entries("reg set " + kRestore).empty());
    EXPECT_EQ(w.registry.Dword(kRestore, "DisableSR"), 0u);
}

TEST(Apply, OptionsThisSystemCannotChangeAreNotApplied) {
    Machine w;
    w.registry.DeleteValue(kWSearch, "DelayedAutoStart");
    w.registry.DeleteValue(kDefrag, "Start");
    w.registry.SetMulti(kMM, "PagingFiles", {L""});
    Tuner& t = w.Started();
    for (Option o : {Option::Indexing, Option::DefragService, Option::ClearPageFile})
        ASSERT_FALSE(t.state().Available(o));
    ASSERT_TRUE(w.Apply());
    for (const auto& e : w.Changes()) {
        EXPECT_EQ(e.find("WSearch"), std::string::npos) << e;
        EXPECT_EQ(e.find("defragsvc"), std::string::npos) << e;
        EXPECT_EQ(e.find("ClearPageFileAtShutdown"), std::string::npos) << e;
    }
    EXPECT_FALSE(t.state().defragScheduleOffered);
}

TEST(Apply, ChangesAppliedKeepsItsValueAcrossApplies) {
    Machine w;
    Tuner& t = w.Started();
    t.Choose(Option::Prefetcher, true);
    ASSERT_TRUE(w.Apply());
    EXPECT_TRUE(t.ChangesApplied());
    t.ChangesConfirmed();
    ASSERT_TRUE(w.Apply());
    EXPECT_TRUE(t.ChangesApplied());
    EXPECT_FALSE(NoticeDue(t));
}

// Hibernation, SystemRestore and DefragService are changes the user confirms but never need a restart.
TEST(Apply, OptionsThatTakeEffectAtOnceAreConfirmedButWantNoRestart) {
    for (Option o : {Option::Hibernation, Option::SystemRestore, Option::DefragService}) {
        Machine w;
        Tuner& t = w.Started();
        t.Choose(o, !t.plan().Ticked(o));
        ASSERT_TRUE(w.Apply());
        EXPECT_FALSE(t.ChangesApplied()) << int(o);
        EXPECT_TRUE(NoticeDue(t)) << int(o);
    }
}

TEST(Apply, TrimIsSwitchedOnOnceAndNeverOff) {
    Machine w;
    Tuner& t = w.Started();
    t.Choose(Option::Trim, true);
    EXPECT_FALSE(t.plan().pendingChanges);
    ASSERT_TRUE(w.Apply());
    EXPECT_TRUE(NoticeDue(t));
    t.ChangesConfirmed();
    ASSERT_TRUE(w.Apply());
    EXPECT_EQ(w.Entries("cmd /c fsutil"), std::vector<std::string>{"cmd /c fsutil behavior set disabledeletenotify 0"});
    EXPECT_TRUE(t.plan().needsRestart.Has(Option::Trim));
    EXPECT_TRUE(t.ChangesApplied());
    EXPECT_FALSE(NoticeDue(t));

    Machine on;
    on.processes.trimAnswer = B("DisableDeleteNotify = 0\r\n");
    Tuner& g = on.Started();
    g.Choose(Option::Trim, false);
    ASSERT_TRUE(on.Apply());
    EXPECT_TRUE(on.Entries("cmd /c fsutil").empty());
    EXPECT_FALSE(g.plan().needsRestart.Has(Option::Trim));
    EXPECT_FALSE(NoticeDue(g));
}

// A refused write stops apply at that step: what ran before stays, nothing after runs.
TEST(Apply, RefusedWriteFailsAtThatStep) {
    Machine normal;
    normal.Started().Choose(Option::Superfetch, true);
    ASSERT_TRUE(normal.Apply());
    const std::vector<std::string> full = normal.Changes();

    for (std::string value :
         {kWSearch + "\\Start", kBoot + "\\Enable", kPf + "\\EnableSuperfetch", kM + "\\ClearPageFileAtShutdown"}) {
        Machine w;
        Tuner& t = w.Started();
        t.Choose(Option::Superfetch, true);
        w.registry.refuseWrites = {value};
        EXPECT_FALSE(w.Apply());
        auto failing = std::find_if(full.begin(), full.end(),
                                    [&](const std::string& e) { return e.rfind("reg set " + value + " ", 0) == 0; });
        ASSERT_NE(failing, full.end()) << value;
        EXPECT_EQ(w.Changes(), std::vector<std::string>(full.begin(), failing)) << value;
        std::string name = value.substr(value.rfind('\\') + 1);
        EXPECT_EQ(w.error, "Failed to set data for '" + name + "'");
        EXPECT_FALSE(t.ChangesApplied());
        EXPECT_EQ(w.registry.openKeys(), 0);
    }
}

TEST(Choose, MarksTheOptionAndThePendingChangeAndTouchesNothing) {
    for (Option o :
         {Option::Superfetch, Option::Prefetcher, Option::PagingExecutive, Option::Indexing, Option::SystemCache,
          Option::LayoutIni, Option::BootDefrag, Option::ShortNames, Option::NtfsMemory, Option::ClearPageFile}) {
        Machine w;
        Tuner& t = w.Started();
        EXPECT_TRUE(t.Choose(o, !t.plan().Ticked(o)));
        EXPECT_TRUE(t.plan().needsRestart.Has(o)) << int(o);
        EXPECT_TRUE(t.plan().pendingChanges) << int(o);
        EXPECT_TRUE(w.journal.empty()) << int(o);
    }
}

// Asking for what is already asked changes nothing: the click rule of the window's boxes.
TEST(Choose, TheSameStateAgainMarksNothing) {
    Machine w;
    Tuner& t = w.Started();
    EXPECT_FALSE(t.Choose(Option::Prefetcher, false));
    EXPECT_FALSE(t.Choose(Option::ClearPageFile, true));
    EXPECT_FALSE(t.plan().needsRestart.Any());
    EXPECT_FALSE(t.plan().pendingChanges);
}

}  // namespace
}  // namespace korvane::test
