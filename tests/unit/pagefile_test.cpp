// Page-file removal: detection at start, the request, the apply step and the exit step.
#include <gtest/gtest.h>

#include "fakes.h"

namespace korvane::test {
namespace {

const std::string kManual = "/c wmic computersystem set AutomaticManagedPagefile=False";
const std::string kDelete = "/c wmic pagefileset delete";

MainWindow& Started(World& w) {
    w.Start();
    EXPECT_FALSE(w.form().Terminated());
    w.ClearJournal();
    return w.form();
}

struct Shape {
    const char* what;
    std::function<void(FakeRegistry&)> store;
    bool configured;
};

TEST(PageFileDetection, OnlyANonEmptyFirstItemIsAPageFile) {
    const std::vector<Shape> shapes = {
        {"C:\\pagefile.sys 0 0", [](FakeRegistry& r) { r.SetMulti(kMM, "PagingFiles", {L"C:\\pagefile.sys 0 0"}); },
         true},
        {"?:\\pagefile.sys", [](FakeRegistry& r) { r.SetMulti(kMM, "PagingFiles", {L"?:\\pagefile.sys"}); }, true},
        {"empty multi-string", [](FakeRegistry& r) { r.SetMulti(kMM, "PagingFiles", {}); }, false},
        {"empty first item, a page file after it",
         [](FakeRegistry& r) {
             r.SetMulti(kMM, "PagingFiles", {L"", L"C:\\pagefile.sys 0 0"});
         },
         false},
        {"missing value", [](FakeRegistry& r) { r.DeleteValue(kMM, "PagingFiles"); }, false},
        {"0 bytes", [](FakeRegistry& r) { r.SetRaw(kMM, "PagingFiles", kRegMultiSz, {}); }, false},
        {"no terminator",
         [](FakeRegistry& r) {
             r.SetRaw(kMM, "PagingFiles", kRegMultiSz, {'C', 0});
         },
         false},
    };
    for (const auto& s : shapes) {
        World w;
        w.registry.SetDword(kMM, "ClearPageFileAtShutdown", 1);
        s.store(w.registry);
        w.Start();
        MainWindow& f = w.form();
        SCOPED_TRACE(s.what);
        EXPECT_TRUE(w.ui.messages.empty());
        EXPECT_EQ(f.pageFile, s.configured ? PageFileState::Present : PageFileState::Absent);
        EXPECT_EQ(f.removePageFileLink.enabled, s.configured);
        EXPECT_EQ(f.Box(Option::ClearPageFile).enabled, s.configured);
        EXPECT_EQ(f.Box(Option::ClearPageFile).checked, !s.configured);
        EXPECT_EQ(w.registry.Dword(kMM, "ClearPageFileAtShutdown"), s.configured ? 1u : 0u);
        EXPECT_FALSE(f.touched.Has(Option::ClearPageFile) || f.pendingChanges);
    }
}

TEST(PageFileDetection, KeyThatDoesNotOpenMeansNoPageFile) {
    World w;
    MainWindow& f = Started(w);
    f.pageFile = PageFileState::Present;
    w.registry.refuseOpens = {kMM};
    f.DetectPageFile();
    EXPECT_EQ(f.pageFile, PageFileState::Absent);
    EXPECT_FALSE(f.removePageFileLink.enabled);
}

TEST(PageFileDetection, WrongTypeEndsTheStart) {
    for (std::uint32_t type : {kRegSz, kRegExpandSz}) {
        World w;
        w.registry.SetString(kMM, "PagingFiles", L"C:\\pagefile.sys", type);
        w.Start();
        EXPECT_EQ(w.ui.messages,
                  std::vector<std::string>{
                      "Korvane|Error RegistryExt Invalid RegType on PagingFiles. Программа будет закрыта."});
        EXPECT_TRUE(w.form().Terminated());
        EXPECT_TRUE(w.Entries("reg set ").empty());
    }
}

TEST(PageFileDetection, WithoutWmicOrPowerShellOnlyTheLinkIsDisabled) {
    World w;
    w.files.files.erase(w.files.Full(L"C:\\Windows\\system32\\wbem\\WMIC.exe"));
    w.registry.SetDword(kMM, "ClearPageFileAtShutdown", 1);
    MainWindow& f = Started(w);
    EXPECT_FALSE(f.removePageFileLink.enabled);
    EXPECT_EQ(f.pageFile, PageFileState::Present);
    EXPECT_TRUE(f.Box(Option::ClearPageFile).enabled);
    EXPECT_FALSE(f.Box(Option::ClearPageFile).checked);
    f.applyButton.Click();
    f.exitButton.Click();
    for (const auto& c : w.processes.Commands()) EXPECT_EQ(c.find("wmic"), std::string::npos) << c;
    EXPECT_EQ(w.registry.Dword(kMM, "ClearPageFileAtShutdown"), 1u);
}

// The route table: WMIC where installed, else PowerShell, else no removal; the exact programs,
// command lines and directories of both steps, and the exit step's place before the prompt.
TEST(PageFileRoute, WmicFirstThenPowerShellElseNotOffered) {
    const std::string sys = "C:\\Windows\\system32";
    const std::string cmd = sys + "\\cmd.exe";
    const std::string ps = sys + "\\WindowsPowerShell\\v1.0\\powershell.exe";
    const std::string psArgs = "-NoProfile -NonInteractive -ExecutionPolicy Bypass -Command ";
    const std::string psOff =
        "\"Get-WmiObject -Class Win32_ComputerSystem -EnableAllPrivileges | "
        "ForEach-Object { $_.AutomaticManagedPagefile = $false; [void]$_.Put() }\"";
    const std::string psDelete =
        "\"Get-WmiObject -Class Win32_PageFileSetting -EnableAllPrivileges | ForEach-Object { $_.Delete() }\"";
    const std::string wmicOff = cmd + "|\"" + cmd + "\" /d " + kManual + "|" + sys;
    const std::string wmicDelete = cmd + "|\"" + cmd + "\" /d " + kDelete + "|" + sys;
    const std::string powerShellOff = ps + "|\"" + ps + "\" " + psArgs + psOff + "|" + sys;
    const std::string powerShellDelete = ps + "|\"" + ps + "\" " + psArgs + psDelete + "|" + sys;
    struct Route {
        const char* what;
        bool wmic, powerShell;
        std::string atApply, atExit;  // the hidden start; empty: none
        std::string exitEntry;        // as the journal has it
    };
    const std::vector<Route> routes = {
        {"WMIC and PowerShell", true, true, wmicOff, wmicDelete, "cmd " + kDelete},
        {"WMIC only", true, false, wmicOff, wmicDelete, "cmd " + kDelete},
        {"PowerShell only", false, true, powerShellOff, powerShellDelete, "powershell " + psArgs + psDelete},
        {"neither", false, false, "", "", ""},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        World w;
        if (!r.wmic) w.files.files.erase(w.files.Full(Str(L"C:\\Windows\\system32\\wbem\\WMIC.exe")));
        if (r.powerShell) w.files.Put(L"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe", "MZ");
        w.registry.SetDword(kMM, "ClearPageFileAtShutdown", 1);
        MainWindow& f = Started(w);
        EXPECT_EQ(f.removePageFileLink.enabled, !r.atApply.empty());
        f.removePageFileLink.onClick();  // without a route: as if a click still reached it
        f.applyButton.Click();
        auto pageFileStarts = [&] {
            std::vector<std::string> out;
            for (const auto& s : w.processes.started)
                if (s.find("wmic") != std::string::npos || s.find("powershell") != std::string::npos) out.push_back(s);
            return out;
        };
        EXPECT_EQ(pageFileStarts(), r.atApply.empty() ? std::vector<std::string>{} : std::vector{r.atApply});
        EXPECT_EQ(w.registry.Dword(kMM, "ClearPageFileAtShutdown"), r.atApply.empty() ? 1u : 0u);
        if (w.program->appliedNotice.shown) w.program->appliedNotice.okButton.Click();
        w.ClearJournal();
        f.exitButton.Click();
        if (r.atExit.empty()) {
            EXPECT_TRUE(pageFileStarts().empty());
            continue;
        }
        EXPECT_EQ(pageFileStarts(), std::vector{r.atExit});
        EXPECT_EQ(w.journal, (Journal{"cmd /c sc start SysMain", r.exitEntry, "show Form3"}));
    }
}

TEST(PageFileRequest, DisablesTheLinkAndMarksAPendingChangeOnly) {
    World w;
    MainWindow& f = Started(w);
    f.hoverMarker.SetVisible(true);
    f.removePageFileLink.onClick();
    EXPECT_FALSE(f.removePageFileLink.enabled);
    EXPECT_FALSE(f.hoverMarker.visible);
    EXPECT_EQ(f.pageFileRemovalRequested, 1);
    EXPECT_EQ(f.pendingChanges, 1);
    EXPECT_TRUE(w.journal.empty());
}

TEST(PageFileRequest, NeverAppliedDoesNothingAtExit) {
    World w;
    MainWindow& f = Started(w);
    f.removePageFileLink.onClick();
    f.exitButton.Click();
    EXPECT_TRUE(w.Entries("reg ").empty());
    EXPECT_TRUE(w.Entries("cmd ").empty());
    EXPECT_TRUE(f.Terminated());
    EXPECT_FALSE(w.program->restartPrompt.shown);
}

TEST(PageFileApply, SwitchesOffAutomaticManagementOnceAndFixesCheckBox14) {
    World w;
    w.registry.SetDword(kMM, "ClearPageFileAtShutdown", 1);
    MainWindow& f = Started(w);
    ASSERT_FALSE(f.Box(Option::ClearPageFile).checked);
    f.removePageFileLink.onClick();
    f.applyButton.Click();
    std::vector<std::string> cmds = w.processes.Commands();
    ASSERT_GE(cmds.size(), 2u);
    EXPECT_EQ(cmds[0], "/c powercfg /h on");
    EXPECT_EQ(cmds[1], kManual);
    const std::vector<std::string> sets = w.Entries("reg set ");
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets[0], "reg set " + std::string(kMM) + "\\ClearPageFileAtShutdown = dword 0");
    for (size_t i = 1; i < sets.size(); ++i) EXPECT_EQ(sets[i].find("ClearPageFileAtShutdown"), std::string::npos);
    EXPECT_TRUE(f.Box(Option::ClearPageFile).checked);
    EXPECT_FALSE(f.Box(Option::ClearPageFile).enabled);
    EXPECT_TRUE(f.touched.Has(Option::ClearPageFile));
    EXPECT_EQ(f.pageFile, PageFileState::RemovalApplied);
    EXPECT_EQ(f.changesApplied, 1);
    EXPECT_TRUE(w.program->appliedNotice.shown);
    EXPECT_EQ(w.registry.openKeys(), 0);

    w.program->appliedNotice.okButton.Click();
    w.ClearJournal();
    f.applyButton.Click();
    for (const auto& e : w.journal) EXPECT_EQ(e.find("wmic"), std::string::npos) << e;
    EXPECT_TRUE(w.Entries("reg set " + std::string(kMM) + "\\ClearPageFileAtShutdown").empty());
}

TEST(PageFileApply, CommandCarriesNoEnvironmentText) {
    EXPECT_EQ(kManual.find('%'), std::string::npos);
    World w;
    MainWindow& f = Started(w);
    f.removePageFileLink.onClick();
    f.applyButton.Click();
    EXPECT_EQ(w.Entries("cmd /c wmic"), std::vector<std::string>{"cmd " + kManual});
}

TEST(PageFileExit, ExitButtonDeletesThePageFileSettingsThenAsks) {
    World w;
    MainWindow& f = Started(w);
    f.removePageFileLink.onClick();
    f.applyButton.Click();  // Superfetch box cleared: SysMain is started at exit
    w.program->appliedNotice.okButton.Click();
    w.ClearJournal();
    f.exitButton.Click();
    EXPECT_EQ(w.journal, (Journal{"cmd /c sc start SysMain", "cmd " + kDelete, "show Form3"}));
}

// Deleting the settings while automatic management is still being turned off would delete
// nothing: the exit step waits for that command, within a bound, and deletes even after it.
TEST(PageFileExit, DeletionWaitsForTheApplyCommandWithinABound) {
    for (bool hang : {false, true}) {
        World w;
        MainWindow& f = Started(w);
        w.processes.slow = {"AutomaticManagedPagefile"};
        w.processes.hang = hang;
        f.removePageFileLink.onClick();
        f.applyButton.Click();
        w.program->appliedNotice.okButton.Click();
        w.ClearJournal();
        w.processes.waits.clear();
        f.exitButton.Click();
        EXPECT_EQ(w.journal,
                  (Journal{"cmd /c sc start SysMain", "wait cmd " + kManual, "cmd " + kDelete, "show Form3"}))
            << hang;
        EXPECT_EQ(w.processes.waits, std::vector<unsigned>{60000}) << hang;
    }
}

TEST(PageFileExit, ClosingTheWindowDeletesWithoutAsking) {
    World w;
    MainWindow& f = Started(w);
    f.removePageFileLink.onClick();
    f.applyButton.Click();
    w.program->appliedNotice.okButton.Click();
    w.ClearJournal();
    f.Closed();
    EXPECT_EQ(w.processes.Commands(), (std::vector<std::string>{"/c sc start SysMain", kDelete}));
    EXPECT_FALSE(w.program->restartPrompt.shown);
    EXPECT_TRUE(f.Terminated());
}

TEST(PageFileExit, NothingWithoutAPageFileAtStart) {
    World w;
    w.registry.SetMulti(kMM, "PagingFiles", {L""});
    MainWindow& f = Started(w);
    f.removePageFileLink.onClick();  // as if a click still reached it
    f.applyButton.Click();
    f.Closed();
    for (const auto& c : w.processes.Commands()) EXPECT_EQ(c.find("wmic"), std::string::npos) << c;
    EXPECT_EQ(f.pageFile, PageFileState::Absent);
}

}  // namespace
}  // namespace korvane::test
