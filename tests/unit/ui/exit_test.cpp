// The exit button's prompt and its two answers, and closing the window.
#include <gtest/gtest.h>

#include "desktop.h"

namespace korvane::test {
namespace {

// A click on the box when it is not in that state yet.
void Set(MainWindow& f, Option o, bool on) {
    if (f.Box(o).checked != on) f.Box(o).Click();
}

// The box set, applied, and the notice dismissed.
void ApplyOption(Desktop& w, Option o, bool on) {
    MainWindow& f = w.form();
    Set(f, o, on);
    f.applyButton.Click();
    if (w.windows->appliedNotice.shown) w.windows->appliedNotice.okButton.Click();
}

void ApplyThenExit(Desktop& w, Option o, bool on) {
    ApplyOption(w, o, on);
    w.form().exitButton.Click();
}

// The exit button with the prompt: restartPrompt over a disabled main window, the program still running.
void ExpectPrompt(Desktop& w) {
    MainWindow& f = w.form();
    EXPECT_FALSE(f.Terminated());
    EXPECT_TRUE(w.windows->restartPrompt.shown);
    EXPECT_EQ(w.windows->restartPrompt.centredOver, &f);
    EXPECT_FALSE(f.enabled);
}

void ExpectEndWithoutPrompt(Desktop& w) {
    EXPECT_TRUE(w.form().Terminated());
    EXPECT_FALSE(w.windows->restartPrompt.shown);
}

TEST(ExitButton, AppliedSuperfetchChangeAsksAndRestartsOnYes) {
    Desktop w;
    MainWindow& f = w.Opened();
    ApplyThenExit(w, Option::Superfetch, true);
    ExpectPrompt(w);
    w.machine.ClearJournal();
    w.windows->restartPrompt.yesButton.Click();
    EXPECT_TRUE(f.Terminated());
    EXPECT_EQ(w.machine.journal, (Journal{"hide Form3", "wait commands", "quit", "exitwindows 6"}));
    ASSERT_EQ(w.machine.processes.waits.size(), 1u);
    EXPECT_GE(w.machine.processes.waits[0], 20000u);
    EXPECT_LE(w.machine.processes.waits[0], 60000u);
}

TEST(ExitButton, NoEndsWithoutRestart) {
    Desktop w;
    MainWindow& f = w.Opened();
    ApplyThenExit(w, Option::Prefetcher, true);
    ExpectPrompt(w);
    w.windows->restartPrompt.noButton.Click();
    EXPECT_TRUE(f.Terminated());
    EXPECT_TRUE(w.machine.system.exitWindowsCalls.empty());
}

TEST(ExitButton, RestartPromptIgnoresCloseRequestsAndClicksOutsideItsButtons) {
    Desktop w;
    w.Opened();
    ApplyThenExit(w, Option::Prefetcher, true);
    RestartPrompt& d = w.windows->restartPrompt;
    EXPECT_FALSE(d.onCloseQuery());
    EXPECT_FALSE(d.onClick);
    EXPECT_FALSE(d.message.onClick);
    EXPECT_FALSE(d.onKeyPress);
    ExpectPrompt(w);
}

TEST(ExitButton, ChangesThatNeedNoRestartEndAtOnce) {
    for (Option box : {Option::Hibernation, Option::SystemRestore, Option::DefragService}) {
        Desktop w;
        ApplyThenExit(w, box, !w.Opened().Box(box).checked);
        ExpectEndWithoutPrompt(w);
    }
}

TEST(ExitButton, ChangesNeverAppliedAskNothing) {
    Desktop w;
    MainWindow& f = w.Opened();
    Set(f, Option::Prefetcher, true);
    Set(f, Option::ShortNames, true);
    f.exitButton.Click();
    ExpectEndWithoutPrompt(w);
}

TEST(ExitButton, LayoutIniCountsOnlyWhenItsValueExists) {
    {
        Desktop w;  // ticked while missing: apply creates the value
        w.machine.registry.DeleteValue(kLayout, "EnableAutoLayout");
        w.Opened();
        ApplyThenExit(w, Option::LayoutIni, true);
        ExpectPrompt(w);
    }
    {
        Desktop w;  // ticked and cleared again while missing: nothing created, no prompt
        w.machine.registry.DeleteValue(kLayout, "EnableAutoLayout");
        MainWindow& f = w.Opened();
        Set(f, Option::LayoutIni, true);
        Set(f, Option::LayoutIni, false);
        f.applyButton.Click();
        EXPECT_TRUE(f.tuner.ChangesApplied());
        f.exitButton.Click();
        ExpectEndWithoutPrompt(w);
    }
}

TEST(ExitButton, StartsSysMainBeforeThePrompt) {
    Desktop w;
    w.machine.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    MainWindow& f = w.Opened();
    ApplyOption(w, Option::Superfetch, false);
    w.machine.ClearJournal();
    f.exitButton.Click();
    EXPECT_EQ(w.machine.journal, (Journal{"cmd /c sc start SysMain", "show Form3"}));
}

// While leaving waits for the page file's command the window still answers: pressing Exit, Apply
// or the close button then starts nothing more, and the one prompt follows.
TEST(ExitButton, NothingStartsAgainWhileTheExitWaits) {
    Desktop w;
    MainWindow& f = w.Opened();
    f.removePageFileLink.onClick();
    f.applyButton.Click();
    w.windows->appliedNotice.okButton.Click();
    w.machine.processes.slow = {"AutomaticManagedPagefile"};
    bool closeAllowed = true;
    w.machine.processes.whileWaiting = [&] {
        f.exitButton.Click();
        f.applyButton.Click();
        closeAllowed = f.onCloseQuery();
    };
    w.machine.ClearJournal();
    f.exitButton.Click();
    EXPECT_FALSE(closeAllowed);
    EXPECT_EQ(w.machine.journal,
              (Journal{"cmd /c sc start SysMain", "wait wmic computersystem set AutomaticManagedPagefile=False",
                       "wmic pagefileset delete", "show Form3"}));
    ExpectPrompt(w);
    w.windows->restartPrompt.noButton.Click();
    EXPECT_TRUE(f.Terminated());
}

TEST(CloseWindow, NeverAsksButStillStartsSysMain) {
    Desktop w;
    w.machine.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    MainWindow& f = w.Opened();
    ApplyOption(w, Option::Superfetch, false);
    ASSERT_TRUE(f.tuner.RestartWanted());
    w.machine.ClearJournal();
    f.onClose();
    EXPECT_EQ(w.machine.processes.Commands(), std::vector<std::string>{"/c sc start SysMain"});
    ExpectEndWithoutPrompt(w);
}

}  // namespace
}  // namespace korvane::test
