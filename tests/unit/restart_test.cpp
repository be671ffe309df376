// The restart condition, the exit button's prompt and its two answers.
#include <gtest/gtest.h>

#include "fakes.h"

namespace korvane::test {
namespace {

const std::string kLayout = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OptimalLayout";

TForm1& Started(World& w) {
    w.Start();
    EXPECT_FALSE(w.form().Terminated());
    w.ClearJournal();
    return w.form();
}

using Flag = std::int32_t TForm1::*;

struct Term {
    const char* what;
    std::vector<Flag> flags;  // all set to 1
    bool restart;
};

TEST(RestartCondition, EachTermNeedsChangesApplied) {
    const std::vector<Term> terms = {
        {"Superfetch", {&TForm1::SuperfetchTouched}, true},
        {"Prefetcher", {&TForm1::PrefetcherTouched}, true},
        {"Trim", {&TForm1::TrimTouched}, true},
        {"PagingExecutive", {&TForm1::PagingExecutiveTouched}, true},
        {"SystemCache", {&TForm1::SystemCacheTouched}, true},
        {"BootDefrag present", {&TForm1::BootDefragTouched, &TForm1::BootOptimizeValuePresent}, true},
        {"BootDefrag absent", {&TForm1::BootDefragTouched}, false},
        {"LayoutIni present", {&TForm1::LayoutIniTouched, &TForm1::AutoLayoutValuePresent}, true},
        {"LayoutIni absent", {&TForm1::LayoutIniTouched}, false},
        {"ShortNames", {&TForm1::ShortNamesTouched}, true},
        {"Indexing", {&TForm1::IndexingTouched}, true},
        {"NtfsMemory", {&TForm1::NtfsMemoryTouched}, true},
        {"ClearPageFile", {&TForm1::ClearPageFileTouched}, true},
        {"page file", {&TForm1::PageFileRemovalRequested}, true},
        {"AHCI", {&TForm1::AhciRequested}, true},
        {"Hibernation", {&TForm1::HibernationFlag}, false},
        {"SystemRestore", {&TForm1::SystemRestoreFlag}, false},
        {"DefragService", {&TForm1::DefragServiceFlag}, false},
        {"value-present flags alone",
         {&TForm1::BootOptimizeValuePresent, &TForm1::AutoLayoutValuePresent, &TForm1::DisableSRValuePresent},
         false},
    };
    for (const auto& t : terms) {
        for (int applied : {0, 1}) {
            World w;
            w.registry.DeleteValue(kLayout, "EnableAutoLayout");
            w.registry.DeleteValue("HKLM\\SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction", "Enable");
            w.registry.DeleteValue("HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore", "DisableSR");
            TForm1& f = Started(w);
            for (Flag flag : t.flags) f.*flag = 1;
            f.ChangesApplied = applied;
            EXPECT_EQ(f.RestartWanted(), t.restart && applied == 1) << t.what << ", applied " << applied;
        }
    }
}

// The exit button with the prompt: Form3 over a disabled main window, the program still running.
void ExpectPrompt(World& w) {
    TForm1& f = w.form();
    EXPECT_FALSE(f.Terminated());
    EXPECT_TRUE(w.program->Form3.shown);
    EXPECT_EQ(w.program->Form3.centredOver, &f);
    EXPECT_FALSE(f.enabled);
}

void ExpectEndWithoutPrompt(World& w) {
    EXPECT_TRUE(w.form().Terminated());
    EXPECT_FALSE(w.program->Form3.shown);
}

TEST(ExitButton, AppliedSuperfetchChangeAsksAndRestartsOnYes) {
    World w;
    TForm1& f = Started(w);
    f.CheckBox1.SetChecked(true);
    f.Button1.Click();
    w.program->Form4.Button1.Click();
    f.Button2.Click();
    ExpectPrompt(w);
    w.ClearJournal();
    w.program->Form3.Button1.Click();
    EXPECT_TRUE(f.Terminated());
    EXPECT_EQ(w.journal, (Journal{"quit", "wait commands", "exitwindows 6"}));
    ASSERT_EQ(w.processes.waits.size(), 1u);
    EXPECT_GE(w.processes.waits[0], 20000u);
    EXPECT_LE(w.processes.waits[0], 60000u);
}

TEST(ExitButton, NoEndsWithoutRestart) {
    World w;
    TForm1& f = Started(w);
    f.CheckBox2.SetChecked(true);
    f.Button1.Click();
    w.program->Form4.Button1.Click();
    f.Button2.Click();
    ExpectPrompt(w);
    w.program->Form3.Button2.Click();
    EXPECT_TRUE(f.Terminated());
    EXPECT_TRUE(w.system.exitWindowsCalls.empty());
}

TEST(ExitButton, Form3IgnoresCloseRequestsAndClicksOutsideItsButtons) {
    World w;
    TForm1& f = Started(w);
    f.CheckBox2.SetChecked(true);
    f.Button1.Click();
    w.program->Form4.Button1.Click();
    f.Button2.Click();
    TForm3& d = w.program->Form3;
    EXPECT_FALSE(d.onCloseQuery());
    EXPECT_FALSE(d.onClick);
    EXPECT_FALSE(d.Label1.onClick);
    EXPECT_FALSE(d.onKeyPress);
    ExpectPrompt(w);
}

TEST(ExitButton, ChangesThatNeedNoRestartEndAtOnce) {
    for (int box : {10, 5, 12}) {
        World w;
        TForm1& f = Started(w);
        f.Box(box).Toggle();
        f.Button1.Click();
        w.program->Form4.Button1.Click();
        f.Button2.Click();
        ExpectEndWithoutPrompt(w);
    }
}

TEST(ExitButton, ChangesNeverAppliedAskNothing) {
    World w;
    TForm1& f = Started(w);
    f.CheckBox2.SetChecked(true);
    f.CheckBox11.SetChecked(true);
    f.Button2.Click();
    ExpectEndWithoutPrompt(w);
}

TEST(ExitButton, LayoutIniCountsOnlyWhenItsValueExists) {
    {
        World w;  // ticked while missing: apply creates the value
        w.registry.DeleteValue(kLayout, "EnableAutoLayout");
        TForm1& f = Started(w);
        f.CheckBox8.SetChecked(true);
        f.Button1.Click();
        w.program->Form4.Button1.Click();
        f.Button2.Click();
        ExpectPrompt(w);
    }
    {
        World w;  // ticked and cleared again while missing: nothing created, no prompt
        w.registry.DeleteValue(kLayout, "EnableAutoLayout");
        TForm1& f = Started(w);
        f.CheckBox8.SetChecked(true);
        f.CheckBox8.SetChecked(false);
        f.Button1.Click();
        EXPECT_EQ(f.ChangesApplied, 1);
        f.Button2.Click();
        ExpectEndWithoutPrompt(w);
    }
}

// The flags are read at exit: a click after the last apply counts once some apply set ChangesApplied.
TEST(ExitButton, ClickAfterTheLastApplyCounts) {
    World w;
    w.registry.DeleteValue(kLayout, "EnableAutoLayout");
    TForm1& f = Started(w);
    f.CheckBox8.SetChecked(true);
    f.CheckBox8.SetChecked(false);
    f.Button1.Click();
    ASSERT_FALSE(f.RestartWanted());
    f.CheckBox11.SetChecked(true);
    f.Button2.Click();
    ExpectPrompt(w);
}

TEST(ExitButton, StartsSysMainBeforeThePrompt) {
    World w;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    TForm1& f = Started(w);
    f.CheckBox1.SetChecked(false);
    f.Button1.Click();
    w.program->Form4.Button1.Click();
    w.ClearJournal();
    f.Button2.Click();
    EXPECT_EQ(w.journal, (Journal{"cmd /c sc start SysMain", "show Form3"}));
}

TEST(CloseWindow, NeverAsksButStillStartsSysMain) {
    World w;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    TForm1& f = Started(w);
    f.CheckBox1.SetChecked(false);
    f.Button1.Click();
    w.program->Form4.Button1.Click();
    ASSERT_TRUE(f.RestartWanted());
    w.ClearJournal();
    f.FormClose();
    EXPECT_EQ(w.processes.Commands(), std::vector<std::string>{"/c sc start SysMain"});
    ExpectEndWithoutPrompt(w);
}

}  // namespace
}  // namespace korvane::test
