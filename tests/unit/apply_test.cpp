// Apply: box states to registry values and commands, in order, with the guards, flags and notice.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakes.h"

namespace korvane::test {
namespace {

const std::string kWSearch = "HKLM\\SYSTEM\\CurrentControlSet\\services\\WSearch";
const std::string kDefrag = "HKLM\\SYSTEM\\CurrentControlSet\\services\\defragsvc";
const std::string kLayout = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OptimalLayout";
const std::string kBoot = "HKLM\\SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction";
const std::string kRestore = "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore";
const std::string kPf = kPrefetch, kM = kMM, kF = kFs;

// What apply did to the system, in order.
std::vector<std::string> Changes(const World& w) {
    std::vector<std::string> out;
    for (const auto& e : w.journal)
        for (const char* p : {"reg ", "cmd ", "file delete "})
            if (e.rfind(p, 0) == 0) out.push_back(e);
    return out;
}

// Starts the machine and forgets what the start-up did.
MainWindow& Started(World& w) {
    w.Start();
    EXPECT_FALSE(w.form().Terminated());
    w.ClearJournal();
    return w.form();
}

int NoticesShown(const World& w) {
    int n = 0;
    for (const auto& e : w.journal) n += e == "show Form4";
    return n;
}

TEST(Apply, EveryTickedBoxIsWrittenInOrder) {
    World w;
    w.registry.SetString(kLayout, "LayoutFilePath", L"C:\\Windows\\Prefetch\\Layout.ini");
    MainWindow& f = Started(w);
    for (int n = 1; n <= kOptionCount; ++n) BoxNamed(f, n).SetChecked(true);
    f.applyButton.Click();
    EXPECT_EQ(Changes(w), (std::vector<std::string>{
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
    EXPECT_FALSE(f.defragLink.enabled);
    EXPECT_EQ(f.startSysMainOnExit, 0);
    EXPECT_EQ(f.changesApplied, 1);
    EXPECT_EQ(f.trimWasOn, 1);
    EXPECT_TRUE(f.touched.Has(Option::Trim));
    EXPECT_EQ(NoticesShown(w), 1);
    EXPECT_FALSE(f.enabled);
    EXPECT_EQ(w.program->appliedNotice.centredOver, &f);
    EXPECT_EQ(w.registry.openKeys(), 0);
}

TEST(Apply, EveryClearedBoxIsWrittenInOrder) {
    World w;
    w.registry.SetDword(kDefrag, "Start", 4);  // defragLink starts disabled
    MainWindow& f = Started(w);
    ASSERT_FALSE(f.defragLink.enabled);
    for (int n = 1; n <= kOptionCount; ++n) BoxNamed(f, n).SetChecked(false);
    f.applyButton.Click();
    EXPECT_EQ(Changes(w), (std::vector<std::string>{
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
    EXPECT_TRUE(f.defragLink.enabled);
    EXPECT_EQ(f.startSysMainOnExit, 1);
    EXPECT_EQ(NoticesShown(w), 1);
}

// Values the program never writes read as cleared and are replaced by the cleared value.
TEST(Apply, UnusualValuesAreReplacedByTheClearedValue) {
    World w;
    w.registry.SetDword(kF, "NtfsMemoryUsage", 1);
    w.registry.SetDword(kF, "NtfsDisable8dot3NameCreation", 3);
    w.registry.SetString(kBoot, "Enable", L"n");
    MainWindow& f = Started(w);
    f.applyButton.Click();
    EXPECT_EQ(w.registry.Dword(kF, "NtfsMemoryUsage"), 0u);
    EXPECT_EQ(w.registry.Dword(kF, "NtfsDisable8dot3NameCreation"), 2u);
    EXPECT_EQ(w.registry.String(kBoot, "Enable"), L"Y");
}

TEST(Apply, WithoutChangesWritesAllButShowsNoNotice) {
    World w;
    MainWindow& f = Started(w);
    f.applyButton.Click();
    EXPECT_EQ(Changes(w).size(), 14u);
    EXPECT_EQ(f.changesApplied, 0);
    EXPECT_EQ(f.startSysMainOnExit, 1);
    EXPECT_EQ(NoticesShown(w), 0);
    EXPECT_TRUE(f.enabled);
}

TEST(Apply, LayoutIniIsInTheWindowsDirectory) {
    struct Case {
        const wchar_t* windows;
        std::vector<std::string> deleted;
    };
    for (const Case& c : {Case{L"D:\\WINNT", {"file delete d:\\winnt\\prefetch\\layout.ini"}}, Case{L"", {}}}) {
        World w;
        MainWindow& f = Started(w);
        w.system.windowsDir = c.windows;
        f.Box(Option::LayoutIni).SetChecked(true);
        f.applyButton.Click();
        EXPECT_EQ(w.Entries("file delete "), c.deleted) << Narrow(c.windows);
        EXPECT_EQ(w.registry.Dword(kLayout, "EnableAutoLayout"), 0u);
    }
}

// The three options whose value may be missing: a ticked box creates it and counts as a change.
struct AbsentCase {
    int box;
    std::string key;
    const char* name;
    bool MainWindow::*present;
    bool wantsRestart;  // a change of the option counts for the restart
    std::string written;
};

const std::vector<AbsentCase>& AbsentCases() {
    static const std::vector<AbsentCase> cases = {
        {8, kLayout, "EnableAutoLayout", &MainWindow::autoLayoutValuePresent, true, "dword 0"},
        {9, kBoot, "Enable", &MainWindow::bootOptimizeValuePresent, true, "sz N"},
        {5, kRestore, "DisableSR", &MainWindow::disableSRValuePresent, false, "dword 1"},
    };
    return cases;
}

TEST(Apply, TickedBoxCreatesTheAbsentValueAndShowsTheNotice) {
    for (const auto& c : AbsentCases()) {
        World w;
        w.registry.DeleteValue(c.key, c.name);
        MainWindow& f = Started(w);
        BoxNamed(f, c.box).SetChecked(true);
        EXPECT_EQ(f.pendingChanges, 0) << c.name;  // the click alone is no pending change
        f.applyButton.Click();
        EXPECT_EQ(w.Entries("reg set " + c.key),
                  std::vector<std::string>{"reg set " + c.key + "\\" + c.name + " = " + c.written})
            << c.name;
        EXPECT_EQ(f.*c.present, 1) << c.name;
        EXPECT_EQ(NoticesShown(w), 1) << c.name;
    }
}

TEST(Apply, ClearedBoxLeavesTheAbsentValueAlone) {
    for (const auto& c : AbsentCases()) {
        World w;
        w.registry.DeleteValue(c.key, c.name);
        MainWindow& f = Started(w);
        BoxNamed(f, c.box).SetChecked(true);
        BoxNamed(f, c.box).SetChecked(false);
        f.applyButton.Click();
        EXPECT_TRUE(w.Entries("reg set " + c.key).empty()) << c.name;
        EXPECT_TRUE(w.Entries("file delete").empty()) << c.name;
        EXPECT_EQ(f.*c.present, 0) << c.name;
        EXPECT_EQ(NoticesShown(w), 0) << c.name;
        EXPECT_EQ(f.changesApplied, c.wantsRestart) << c.name;
    }
}

TEST(Apply, ServerNeverWritesDisableSR) {
    World w;
    w.registry.SetString("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion", "InstallationType", L"server");
    MainWindow& f = Started(w);
    f.applyButton.Click();
    EXPECT_TRUE(w.Entries("reg set " + kRestore).empty());
    EXPECT_EQ(w.registry.Dword(kRestore, "DisableSR"), 0u);
}

TEST(Apply, DisabledBoxesAreNotApplied) {
    World w;
    w.registry.DeleteValue(kWSearch, "DelayedAutoStart");
    w.registry.DeleteValue(kDefrag, "Start");
    w.registry.SetMulti(kMM, "PagingFiles", {L""});
    MainWindow& f = Started(w);
    ASSERT_FALSE(f.Box(Option::Indexing).enabled);
    ASSERT_FALSE(f.Box(Option::DefragService).enabled);
    ASSERT_FALSE(f.Box(Option::ClearPageFile).enabled);
    f.applyButton.Click();
    for (const auto& e : Changes(w)) {
        EXPECT_EQ(e.find("WSearch"), std::string::npos) << e;
        EXPECT_EQ(e.find("defragsvc"), std::string::npos) << e;
        EXPECT_EQ(e.find("ClearPageFileAtShutdown"), std::string::npos) << e;
    }
    EXPECT_FALSE(f.defragLink.enabled);
}

TEST(Apply, ChangesAppliedKeepsItsValueAcrossApplies) {
    World w;
    MainWindow& f = Started(w);
    f.Box(Option::Prefetcher).SetChecked(true);
    f.applyButton.Click();
    EXPECT_EQ(f.changesApplied, 1);
    w.program->appliedNotice.okButton.Click();
    EXPECT_EQ(f.pendingChanges, 0);
    f.applyButton.Click();
    EXPECT_EQ(f.changesApplied, 1);
    EXPECT_EQ(NoticesShown(w), 1);
}

// Hibernation, SystemRestore and DefragService are changes the user confirms but never need a restart.
TEST(Apply, BoxesWithoutTouchedFlagShowTheNoticeButApplyNoChange) {
    for (Option box : {Option::Hibernation, Option::SystemRestore, Option::DefragService}) {
        World w;
        MainWindow& f = Started(w);
        f.Box(box).Toggle();
        f.applyButton.Click();
        EXPECT_EQ(f.changesApplied, 0) << int(box);
        EXPECT_EQ(NoticesShown(w), 1) << int(box);
    }
}

TEST(Apply, TrimIsSwitchedOnOnceAndNeverOff) {
    World w;
    MainWindow& f = Started(w);
    f.Box(Option::Trim).SetChecked(true);
    EXPECT_EQ(f.pendingChanges, 0);
    f.applyButton.Click();
    w.program->appliedNotice.okButton.Click();
    f.applyButton.Click();
    EXPECT_EQ(w.Entries("cmd /c fsutil"), std::vector<std::string>{"cmd /c fsutil behavior set disabledeletenotify 0"});
    EXPECT_TRUE(f.touched.Has(Option::Trim));
    EXPECT_EQ(f.changesApplied, 1);
    EXPECT_EQ(NoticesShown(w), 1);

    World on;
    const std::string answer = "DisableDeleteNotify = 0\r\n";
    on.processes.trimAnswer = Bytes(answer.begin(), answer.end());
    MainWindow& g = Started(on);
    g.Box(Option::Trim).SetChecked(false);
    g.applyButton.Click();
    EXPECT_TRUE(on.Entries("cmd /c fsutil").empty());
    EXPECT_FALSE(g.touched.Has(Option::Trim));
    EXPECT_EQ(NoticesShown(on), 0);
}

// A refused write stops apply at that step: what ran before stays, nothing after runs, no notice.
TEST(Apply, RefusedWriteEndsThroughTheGuard) {
    World normal;
    Started(normal).Box(Option::Superfetch).SetChecked(true);
    normal.form().applyButton.Click();
    const std::vector<std::string> full = Changes(normal);

    for (std::string value :
         {kWSearch + "\\Start", kBoot + "\\Enable", kPf + "\\EnableSuperfetch", kM + "\\ClearPageFileAtShutdown"}) {
        World w;
        MainWindow& f = Started(w);
        f.Box(Option::Superfetch).SetChecked(true);
        w.registry.refuseWrites = {value};
        f.applyButton.Click();
        auto failing = std::find_if(full.begin(), full.end(),
                                    [&](const std::string& e) { return e.rfind("reg set " + value + " ", 0) == 0; });
        ASSERT_NE(failing, full.end()) << value;
        EXPECT_EQ(Changes(w), std::vector<std::string>(full.begin(), failing)) << value;
        std::string name = value.substr(value.rfind('\\') + 1);
        EXPECT_EQ(w.ui.messages,
                  std::vector<std::string>{"Korvane|Failed to set data for '" + name + "'. Программа будет закрыта."});
        EXPECT_TRUE(f.Terminated());
        EXPECT_EQ(NoticesShown(w), 0);
        EXPECT_EQ(f.changesApplied, 0);
        EXPECT_EQ(w.registry.openKeys(), 0);
    }
}

TEST(ClickActions, MarkTheOptionAndThePendingChange) {
    struct Case {
        int box;
        Option option;
    };
    for (const Case& c : {Case{1, Option::Superfetch}, Case{2, Option::Prefetcher}, Case{4, Option::PagingExecutive},
                          Case{6, Option::Indexing}, Case{7, Option::SystemCache}, Case{8, Option::LayoutIni},
                          Case{9, Option::BootDefrag}, Case{11, Option::ShortNames}, Case{13, Option::NtfsMemory},
                          Case{14, Option::ClearPageFile}}) {
        World w;
        MainWindow& f = Started(w);
        BoxNamed(f, c.box).Toggle();
        EXPECT_TRUE(f.touched.Has(c.option)) << c.box;
        EXPECT_EQ(f.pendingChanges, 1) << c.box;
        EXPECT_TRUE(Changes(w).empty()) << c.box;
    }
}

}  // namespace
}  // namespace korvane::test
