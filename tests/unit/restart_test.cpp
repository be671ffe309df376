// The restart condition, the exit button's prompt and its two answers.
#include <gtest/gtest.h>

#include "fakes.h"

namespace korvane::test {
namespace {

const std::string kLayout = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OptimalLayout";

MainWindow& Started(World& w) {
    w.Start();
    EXPECT_FALSE(w.form().Terminated());
    w.ClearJournal();
    return w.form();
}

using Flag = bool MainWindow::*;

struct Term {
    const char* what;
    std::vector<Option> touched;
    std::vector<Flag> flags;  // all set
    bool restart;
};

TEST(RestartCondition, EachTermNeedsChangesApplied) {
    using O = Option;
    const std::vector<Term> terms = {
        {"Superfetch", {O::Superfetch}, {}, true},
        {"Prefetcher", {O::Prefetcher}, {}, true},
        {"Trim", {O::Trim}, {}, true},
        {"PagingExecutive", {O::PagingExecutive}, {}, true},
        {"SystemCache", {O::SystemCache}, {}, true},
        {"BootDefrag present", {O::BootDefrag}, {&MainWindow::bootOptimizeValuePresent}, true},
        {"BootDefrag absent", {O::BootDefrag}, {}, false},
        {"LayoutIni present", {O::LayoutIni}, {&MainWindow::autoLayoutValuePresent}, true},
        {"LayoutIni absent", {O::LayoutIni}, {}, false},
        {"ShortNames", {O::ShortNames}, {}, true},
        {"Indexing", {O::Indexing}, {}, true},
        {"NtfsMemory", {O::NtfsMemory}, {}, true},
        {"ClearPageFile", {O::ClearPageFile}, {}, true},
        {"page file", {}, {&MainWindow::pageFileRemovalRequested}, true},
        {"AHCI", {}, {&MainWindow::ahciRequested}, true},
        {"Hibernation", {O::Hibernation}, {}, false},
        {"SystemRestore", {O::SystemRestore}, {}, false},
        {"DefragService", {O::DefragService}, {}, false},
        {"value-present flags alone",
         {},
         {&MainWindow::bootOptimizeValuePresent, &MainWindow::autoLayoutValuePresent,
          &MainWindow::disableSRValuePresent},
         false},
    };
    for (const auto& t : terms) {
        for (bool applied : {false, true}) {
            World w;
            w.registry.DeleteValue(kLayout, "EnableAutoLayout");
            w.registry.DeleteValue("HKLM\\SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction", "Enable");
            w.registry.DeleteValue("HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore", "DisableSR");
            MainWindow& f = Started(w);
            for (Option o : t.touched) f.touched.Add(o);
            for (Flag flag : t.flags) f.*flag = true;
            f.changesApplied = applied;
            EXPECT_EQ(f.RestartWanted(), t.restart && applied) << t.what << ", applied " << applied;
        }
    }
}

// The exit button with the prompt: restartPrompt over a disabled main window, the program still running.
void ExpectPrompt(World& w) {
    MainWindow& f = w.form();
    EXPECT_FALSE(f.Terminated());
    EXPECT_TRUE(w.program->restartPrompt.shown);
    EXPECT_EQ(w.program->restartPrompt.centredOver, &f);
    EXPECT_FALSE(f.enabled);
}

void ExpectEndWithoutPrompt(World& w) {
    EXPECT_TRUE(w.form().Terminated());
    EXPECT_FALSE(w.program->restartPrompt.shown);
}

TEST(ExitButton, AppliedSuperfetchChangeAsksAndRestartsOnYes) {
    World w;
    MainWindow& f = Started(w);
    f.Box(Option::Superfetch).SetChecked(true);
    f.applyButton.Click();
    w.program->appliedNotice.okButton.Click();
    f.exitButton.Click();
    ExpectPrompt(w);
    w.ClearJournal();
    w.program->restartPrompt.yesButton.Click();
    EXPECT_TRUE(f.Terminated());
    EXPECT_EQ(w.journal, (Journal{"hide Form3", "wait commands", "quit", "exitwindows 6"}));
    ASSERT_EQ(w.processes.waits.size(), 1u);
    EXPECT_GE(w.processes.waits[0], 20000u);
    EXPECT_LE(w.processes.waits[0], 60000u);
}

TEST(ExitButton, NoEndsWithoutRestart) {
    World w;
    MainWindow& f = Started(w);
    f.Box(Option::Prefetcher).SetChecked(true);
    f.applyButton.Click();
    w.program->appliedNotice.okButton.Click();
    f.exitButton.Click();
    ExpectPrompt(w);
    w.program->restartPrompt.noButton.Click();
    EXPECT_TRUE(f.Terminated());
    EXPECT_TRUE(w.system.exitWindowsCalls.empty());
}

TEST(ExitButton, RestartPromptIgnoresCloseRequestsAndClicksOutsideItsButtons) {
    World w;
    MainWindow& f = Started(w);
    f.Box(Option::Prefetcher).SetChecked(true);
    f.applyButton.Click();
    w.program->appliedNotice.okButton.Click();
    f.exitButton.Click();
    RestartPrompt& d = w.program->restartPrompt;
    EXPECT_FALSE(d.onCloseQuery());
    EXPECT_FALSE(d.onClick);
    EXPECT_FALSE(d.message.onClick);
    EXPECT_FALSE(d.onKeyPress);
    ExpectPrompt(w);
}

TEST(ExitButton, ChangesThatNeedNoRestartEndAtOnce) {
    for (Option box : {Option::Hibernation, Option::SystemRestore, Option::DefragService}) {
        World w;
        MainWindow& f = Started(w);
        f.Box(box).Toggle();
        f.applyButton.Click();
        w.program->appliedNotice.okButton.Click();
        f.exitButton.Click();
        ExpectEndWithoutPrompt(w);
    }
}

TEST(ExitButton, ChangesNeverAppliedAskNothing) {
    World w;
    MainWindow& f = Started(w);
    f.Box(Option::Prefetcher).SetChecked(true);
    f.Box(Option::ShortNames).SetChecked(true);
    f.exitButton.Click();
    ExpectEndWithoutPrompt(w);
}

TEST(ExitButton, LayoutIniCountsOnlyWhenItsValueExists) {
    {
        World w;  // ticked while missing: apply creates the value
        w.registry.DeleteValue(kLayout, "EnableAutoLayout");
        MainWindow& f = Started(w);
        f.Box(Option::LayoutIni).SetChecked(true);
        f.applyButton.Click();
        w.program->appliedNotice.okButton.Click();
        f.exitButton.Click();
        ExpectPrompt(w);
    }
    {
        World w;  // ticked and cleared again while missing: nothing created, no prompt
        w.registry.DeleteValue(kLayout, "EnableAutoLayout");
        MainWindow& f = Started(w);
        f.Box(Option::LayoutIni).SetChecked(true);
        f.Box(Option::LayoutIni).SetChecked(false);
        f.applyButton.Click();
        EXPECT_EQ(f.changesApplied, 1);
        f.exitButton.Click();
        ExpectEndWithoutPrompt(w);
    }
}

// The flags are read at exit: a click after the last apply counts once some apply set changesApplied.
TEST(ExitButton, ClickAfterTheLastApplyCounts) {
    World w;
    w.registry.DeleteValue(kLayout, "EnableAutoLayout");
    MainWindow& f = Started(w);
    f.Box(Option::LayoutIni).SetChecked(true);
    f.Box(Option::LayoutIni).SetChecked(false);
    f.applyButton.Click();
    ASSERT_FALSE(f.RestartWanted());
    f.Box(Option::ShortNames).SetChecked(true);
    f.exitButton.Click();
    ExpectPrompt(w);
}

TEST(ExitButton, StartsSysMainBeforeThePrompt) {
    World w;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    MainWindow& f = Started(w);
    f.Box(Option::Superfetch).SetChecked(false);
    f.applyButton.Click();
    w.program->appliedNotice.okButton.Click();
    w.ClearJournal();
    f.exitButton.Click();
    EXPECT_EQ(w.journal, (Journal{"cmd /c sc start SysMain", "show Form3"}));
}

TEST(CloseWindow, NeverAsksButStillStartsSysMain) {
    World w;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    MainWindow& f = Started(w);
    f.Box(Option::Superfetch).SetChecked(false);
    f.applyButton.Click();
    w.program->appliedNotice.okButton.Click();
    ASSERT_TRUE(f.RestartWanted());
    w.ClearJournal();
    f.Closed();
    EXPECT_EQ(w.processes.Commands(), std::vector<std::string>{"/c sc start SysMain"});
    ExpectEndWithoutPrompt(w);
}

}  // namespace
}  // namespace korvane::test
