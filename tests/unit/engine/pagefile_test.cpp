// Page-file removal: detection at start, the request, the apply step and the exit step.
#include <gtest/gtest.h>

#include "machine.h"

namespace korvane::test {
namespace {

// As the journal has them: WMIC started directly.
const std::string kManual = "wmic computersystem set AutomaticManagedPagefile=False";
const std::string kDelete = "wmic pagefileset delete";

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
        // the detection's open is the second of the key at start, after the restore script's look
        {"key that does not open", [](FakeRegistry& r) { r.refuseNextOpens[kMM] = 2; }, false},
    };
    for (const auto& s : shapes) {
        Machine w;
        w.registry.SetDword(kMM, "ClearPageFileAtShutdown", 1);
        s.store(w.registry);
        Tuner& t = w.Start();
        SCOPED_TRACE(s.what);
        EXPECT_FALSE(w.error);
        EXPECT_EQ(t.state().pageFile, s.configured ? PageFileState::Present : PageFileState::Absent);
        EXPECT_EQ(t.PageFileRemovalOffered(), s.configured);
        EXPECT_EQ(t.state().Available(Option::ClearPageFile), s.configured);
        EXPECT_EQ(w.Ticked(Option::ClearPageFile), !s.configured);
        EXPECT_EQ(w.registry.Dword(kMM, "ClearPageFileAtShutdown"), s.configured ? 1u : 0u);
        EXPECT_FALSE(t.plan().needsRestart.Has(Option::ClearPageFile) || t.plan().pendingChanges);
    }
}

TEST(PageFileDetection, WrongTypeFailsTheStart) {
    for (std::uint32_t type : {kRegSz, kRegExpandSz}) {
        Machine w;
        w.registry.SetString(kMM, "PagingFiles", L"C:\\pagefile.sys", type);
        w.Start();
        EXPECT_EQ(w.error, "Error RegistryExt Invalid RegType on PagingFiles");
        EXPECT_TRUE(w.Entries("reg set ").empty());
    }
}

TEST(PageFileDetection, WithoutWmicOrPowerShellOnlyTheRemovalIsNotOffered) {
    Machine w;
    w.files.files.erase(w.files.Full(L"C:\\Windows\\system32\\wbem\\WMIC.exe"));
    w.registry.SetDword(kMM, "ClearPageFileAtShutdown", 1);
    Tuner& t = w.Started();
    EXPECT_FALSE(t.PageFileRemovalOffered());
    EXPECT_FALSE(t.RequestPageFileRemoval());
    EXPECT_EQ(t.state().pageFile, PageFileState::Present);
    EXPECT_TRUE(t.state().Available(Option::ClearPageFile));
    EXPECT_FALSE(w.Ticked(Option::ClearPageFile));
    ASSERT_TRUE(w.Apply());
    t.RunExitSteps();
    EXPECT_TRUE(w.Entries("wmic").empty());
    EXPECT_TRUE(w.Entries("powershell").empty());
    EXPECT_EQ(w.registry.Dword(kMM, "ClearPageFileAtShutdown"), 1u);
}

// The route table: WMIC where installed, else PowerShell, else no removal; the exact programs,
// command lines and directories of both steps.
TEST(PageFileRoute, WmicFirstThenPowerShellElseNotOffered) {
    const std::string sys = "C:\\Windows\\system32";
    const std::string wmic = sys + "\\wbem\\WMIC.exe";
    const std::string ps = sys + "\\WindowsPowerShell\\v1.0\\powershell.exe";
    const std::string psArgs = "-NoProfile -NonInteractive -Command ";
    const std::string psOff =
        "\"Get-WmiObject -Class Win32_ComputerSystem -EnableAllPrivileges | "
        "ForEach-Object { $_.AutomaticManagedPagefile = $false; [void]$_.Put() }\"";
    const std::string psDelete =
        "\"Get-WmiObject -Class Win32_PageFileSetting -EnableAllPrivileges | ForEach-Object { $_.Delete() }\"";
    const std::string wmicOff = wmic + "|\"" + wmic + "\" computersystem set AutomaticManagedPagefile=False|" + sys;
    const std::string wmicDelete = wmic + "|\"" + wmic + "\" pagefileset delete|" + sys;
    const std::string powerShellOff = ps + "|\"" + ps + "\" " + psArgs + psOff + "|" + sys;
    const std::string powerShellDelete = ps + "|\"" + ps + "\" " + psArgs + psDelete + "|" + sys;
    struct Route {
        const char* what;
        bool wmic, powerShell;
        std::string atApply, atExit;  // the hidden start; empty: none
        std::string exitEntry;        // as the journal has it
    };
    const std::vector<Route> routes = {
        {"WMIC and PowerShell", true, true, wmicOff, wmicDelete, kDelete},
        {"WMIC only", true, false, wmicOff, wmicDelete, kDelete},
        {"PowerShell only", false, true, powerShellOff, powerShellDelete, "powershell " + psArgs + psDelete},
        {"neither", false, false, "", "", ""},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        Machine w;
        if (!r.wmic) w.files.files.erase(w.files.Full(Str(L"C:\\Windows\\system32\\wbem\\WMIC.exe")));
        if (r.powerShell) w.files.Put(L"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe", "MZ");
        w.registry.SetDword(kMM, "ClearPageFileAtShutdown", 1);
        Tuner& t = w.Started();
        EXPECT_EQ(t.RequestPageFileRemoval(), !r.atApply.empty());
        ASSERT_TRUE(w.Apply());
        auto pageFileStarts = [&] {
            std::vector<std::string> out;
            for (const auto& s : w.processes.started)
                if (s.find("WMIC.exe") != std::string::npos || s.find("powershell") != std::string::npos)
                    out.push_back(s);
            return out;
        };
        EXPECT_EQ(pageFileStarts(), r.atApply.empty() ? std::vector<std::string>{} : std::vector{r.atApply});
        EXPECT_EQ(w.registry.Dword(kMM, "ClearPageFileAtShutdown"), r.atApply.empty() ? 1u : 0u);
        t.ChangesConfirmed();
        w.ClearJournal();
        EXPECT_TRUE(t.RunExitSteps());
        if (r.atExit.empty()) {
            EXPECT_TRUE(pageFileStarts().empty());
            continue;
        }
        EXPECT_EQ(pageFileStarts(), std::vector{r.atExit});
        EXPECT_EQ(w.journal, (Journal{"cmd /c sc start SysMain", r.exitEntry}));
        EXPECT_TRUE(t.RestartWanted());
    }
}

TEST(PageFileRequest, MarksAPendingChangeOnlyAndCannotBeWithdrawn) {
    Machine w;
    Tuner& t = w.Started();
    ASSERT_TRUE(t.PageFileRemovalOffered());
    EXPECT_TRUE(t.RequestPageFileRemoval());
    EXPECT_FALSE(t.PageFileRemovalOffered());
    EXPECT_FALSE(t.RequestPageFileRemoval());
    EXPECT_TRUE(t.plan().pageFileRemovalRequested);
    EXPECT_TRUE(t.plan().pendingChanges);
    EXPECT_TRUE(w.journal.empty());
}

TEST(PageFileRequest, NeverAppliedDoesNothingAtExit) {
    Machine w;
    Tuner& t = w.Started();
    t.RequestPageFileRemoval();
    t.RunExitSteps();
    EXPECT_TRUE(w.Entries("reg ").empty());
    EXPECT_TRUE(w.Entries("cmd ").empty());
    EXPECT_TRUE(w.Entries("wmic ").empty());
    EXPECT_FALSE(t.RestartWanted());
}

TEST(PageFileApply, SwitchesOffAutomaticManagementOnceAndFixesClearPageFile) {
    Machine w;
    w.registry.SetDword(kMM, "ClearPageFileAtShutdown", 1);
    Tuner& t = w.Started();
    ASSERT_FALSE(w.Ticked(Option::ClearPageFile));
    t.RequestPageFileRemoval();
    ASSERT_TRUE(w.Apply());
    std::vector<std::string> starts;
    for (const auto& e : w.journal)
        if (e.rfind("cmd ", 0) == 0 || e.rfind("wmic ", 0) == 0) starts.push_back(e);
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts[0], "cmd /c powercfg /h on");
    EXPECT_EQ(starts[1], kManual);
    const std::vector<std::string> sets = w.Entries("reg set ");
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets[0], "reg set " + kMM + "\\ClearPageFileAtShutdown = dword 0");
    for (size_t i = 1; i < sets.size(); ++i) EXPECT_EQ(sets[i].find("ClearPageFileAtShutdown"), std::string::npos);
    EXPECT_TRUE(w.Ticked(Option::ClearPageFile));
    EXPECT_FALSE(t.state().Available(Option::ClearPageFile));
    EXPECT_TRUE(t.plan().needsRestart.Has(Option::ClearPageFile));
    EXPECT_EQ(t.state().pageFile, PageFileState::RemovalApplied);
    EXPECT_TRUE(t.ChangesApplied());
    EXPECT_TRUE(t.plan().pendingChanges);
    EXPECT_EQ(w.registry.openKeys(), 0);

    t.ChangesConfirmed();
    w.ClearJournal();
    ASSERT_TRUE(w.Apply());
    for (const auto& e : w.journal) EXPECT_EQ(e.find("wmic"), std::string::npos) << e;
    EXPECT_TRUE(w.Entries("reg set " + kMM + "\\ClearPageFileAtShutdown").empty());
}

TEST(PageFileApply, CommandCarriesNoEnvironmentText) {
    EXPECT_EQ(kManual.find('%'), std::string::npos);
    Machine w;
    w.Started().RequestPageFileRemoval();
    ASSERT_TRUE(w.Apply());
    EXPECT_EQ(w.Entries("wmic "), std::vector<std::string>{kManual});
}

TEST(PageFileExit, StartsSysMainThenDeletesThePageFileSettings) {
    Machine w;
    Tuner& t = w.Started();
    t.RequestPageFileRemoval();
    ASSERT_TRUE(w.Apply());  // Superfetch not asked off: SysMain is started at exit
    w.ClearJournal();
    EXPECT_TRUE(t.RunExitSteps());
    EXPECT_EQ(w.journal, (Journal{"cmd /c sc start SysMain", kDelete}));
    EXPECT_TRUE(t.RestartWanted());
}

// Deleting the settings while automatic management is still being turned off would delete
// nothing: the exit step waits for that command, within a bound, and deletes even after it.
TEST(PageFileExit, DeletionWaitsForTheApplyCommandWithinABound) {
    for (bool hang : {false, true}) {
        Machine w;
        Tuner& t = w.Started();
        w.processes.slow = {"AutomaticManagedPagefile"};
        w.processes.hang = hang;
        t.RequestPageFileRemoval();
        ASSERT_TRUE(w.Apply());
        w.ClearJournal();
        w.processes.waits.clear();
        t.RunExitSteps();
        EXPECT_EQ(w.journal, (Journal{"cmd /c sc start SysMain", "wait " + kManual, kDelete})) << hang;
        EXPECT_EQ(w.processes.waits, std::vector<unsigned>{60000}) << hang;
    }
}

// Leaving asked for again while the first exit waits for that command: the steps run once, and
// apply no longer runs.
TEST(PageFileExit, TheExitStepsRunOnceAndApplyNoMoreOnceBegun) {
    Machine w;
    Tuner& t = w.Started();
    t.RequestPageFileRemoval();
    ASSERT_TRUE(w.Apply());
    w.ClearJournal();
    bool again = true;
    w.processes.slow = {"AutomaticManagedPagefile"};
    w.processes.whileWaiting = [&] {
        again = t.RunExitSteps();
        EXPECT_TRUE(w.Apply());
    };
    EXPECT_TRUE(t.RunExitSteps());
    EXPECT_FALSE(again);
    EXPECT_TRUE(t.Exiting());
    EXPECT_EQ(w.journal, (Journal{"cmd /c sc start SysMain", "wait " + kManual, kDelete}));
    EXPECT_FALSE(t.RunExitSteps());
}

TEST(PageFileExit, NothingWithoutAPageFileAtStart) {
    Machine w;
    w.registry.SetMulti(kMM, "PagingFiles", {L""});
    Tuner& t = w.Started();
    EXPECT_FALSE(t.RequestPageFileRemoval());
    ASSERT_TRUE(w.Apply());
    t.RunExitSteps();
    EXPECT_TRUE(w.Entries("wmic").empty());
    EXPECT_TRUE(w.Entries("powershell").empty());
    EXPECT_EQ(t.state().pageFile, PageFileState::Absent);
}

}  // namespace
}  // namespace korvane::test
