// The window's start-up: what it shows for a refused or failed start, its first layout steps,
// and the two exits.
#include <gtest/gtest.h>

#include "desktop.h"

namespace korvane::test {
namespace {

TEST(StartUp, PlainSystemOpensWithoutMessage) {
    Desktop w;
    w.Open();
    EXPECT_FALSE(w.form().Terminated());
    EXPECT_TRUE(w.ui.messages.empty());
    EXPECT_EQ(w.form().activeControl, &w.form().Box(Option::Trim));
    EXPECT_EQ(w.form().Box(Option::SystemCache).top, 91);
    EXPECT_EQ(w.form().footerLine1.caption, L"Korvane x64.Версия 2.10.Автор:Orlek");
}

TEST(StartUp, The32BitBuildNamesItselfInTheAboutCaption) {
    Desktop w;
    w.machine.system.programPath = L"C:\\Korvane x32.exe";
    w.Open(BuildInfo{true});
    EXPECT_FALSE(w.form().Terminated());
    EXPECT_EQ(w.form().footerLine1.caption, L"Korvane x32.Версия 2.10.Автор:Orlek");
}

// Every refusal but the unwritable folder ends the program without a word, before any window.
TEST(StartUp, RefusalsEndSilentlyButTheUnwritableFolderSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(Desktop&)> arrange;
        BuildInfo build;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"WOW64", [](Desktop& w) { w.machine.system.wow64 = true; }, BuildInfo{true}, {}},
        {"second instance", [](Desktop& w) { w.machine.system.mutex = MutexOutcome::TimedOut; }, BuildInfo{}, {}},
        {"Windows Vista",
         [](Desktop& w) { w.machine.registry.SetString(kCurrentVersion, "CurrentVersion", L"6.0"); },
         BuildInfo{},
         {}},
        {"unwritable folder",
         [](Desktop& w) { w.machine.files.directories.insert(w.machine.files.Full(L"C")); },
         BuildInfo{},
         {"Korvane|Запуск программы невозможен! Программа будет закрыта."}},
        {"UNC folder",
         [](Desktop& w) { w.machine.system.currentDir = L"\\\\server\\share"; },
         BuildInfo{},
         {"Korvane|Запуск программы невозможен! Программа будет закрыта."}},
    };
    for (const Case& c : cases) {
        Desktop w;
        c.arrange(w);
        w.Open(c.build);
        EXPECT_TRUE(w.form().Terminated()) << c.what;
        EXPECT_EQ(w.ui.quits, 1) << c.what;
        EXPECT_EQ(w.ui.messages, c.messages) << c.what;
        EXPECT_TRUE(w.machine.Entries("query ").empty()) << c.what;
    }
}

TEST(StartUp, AFailureIsShownAndEndsTheProgram) {
    Desktop w;
    w.machine.registry.SetDword(kCurrentVersion, "CurrentVersion", 6);
    w.Open();
    EXPECT_EQ(w.ui.messages,
              std::vector<std::string>{"Korvane|Invalid data type for 'CurrentVersion'. Программа будет закрыта."});
    EXPECT_TRUE(w.form().Terminated());

    Desktop late;  // in the state reading, after the windows were built
    late.machine.registry.SetString(kPrefetch, "EnableSuperfetch", L"0");
    late.Open();
    EXPECT_EQ(late.ui.messages,
              std::vector<std::string>{"Korvane|Invalid data type for 'EnableSuperfetch'. Программа будет закрыта."});
    EXPECT_TRUE(late.form().Terminated());
}

TEST(StartUp, ADamagedRecordOfTheOriginalValuesShowsNothing) {
    Desktop w;
    w.machine.ForgetOriginalValues();
    w.machine.registry.SetString(kOwn, "OriginalValues", L"not a record");
    w.Open();
    EXPECT_FALSE(w.form().Terminated());
    EXPECT_TRUE(w.ui.messages.empty());
}

// A restore script that cannot be made this PC's is named in a notice over the shown window, once;
// a free name, or one the start could rewrite, shows nothing.
TEST(StartUp, ARestoreScriptThatCannotBeReplacedIsNamedInANotice) {
    const Str name = RestoreFileName(L"DESKTOP-1");
    for (const char* stood : {"nothing", "a planted file it rewrites", "a planted file held open"}) {
        SCOPED_TRACE(stood);
        Desktop w;
        const bool held = std::string(stood) == "a planted file held open";
        if (std::string(stood) != "nothing") w.machine.files.Put(name, "planted");
        if (held) w.machine.files.readOnly.insert(w.machine.files.Full(name));
        w.Open();
        ASSERT_FALSE(w.form().Terminated());
        RestoreFileNotice& n = w.windows->restoreFileNotice;
        EXPECT_EQ(n.shown, held);
        EXPECT_EQ(w.form().enabled, !held);
        EXPECT_EQ(w.machine.Entries("show Form7").size(), held ? 1u : 0u);
        if (!held) continue;
        EXPECT_EQ(w.machine.files.Content(name), "planted");
        EXPECT_EQ(n.message.caption,
                  L"Не удалось записать файл исходных настроек этого компьютера:\n"
                  L"C:\\Users\\me\\Downloads\\" +
                      name +
                      L"\n(Access is denied).\n"
                      L"Не используйте этот файл: в нём могут быть чужие настройки.");
        EXPECT_EQ(n.message.width, n.clientWidth);
        EXPECT_GT(n.clientWidth, 310);  // the path's line is the widest
        EXPECT_EQ(n.message.height, 4 * 17);
        EXPECT_GE(n.clientHeight, n.okButton.top + n.okButton.height);
        n.okButton.Click();
        EXPECT_FALSE(n.shown);
        EXPECT_TRUE(w.form().enabled);
    }
}

TEST(Exit, WithNothingAppliedEndsAtOnce) {
    Desktop w;
    w.Opened().Box(Option::Superfetch).Click();  // changed, never applied
    w.form().exitButton.Click();
    EXPECT_TRUE(w.form().Terminated());
    EXPECT_TRUE(w.machine.Entries("cmd ").empty());
    EXPECT_TRUE(w.machine.Entries("show ").empty());
}

TEST(Exit, ClosingTheWindowRunsTheExitCommandsOnce) {
    Desktop w;
    w.Opened().applyButton.Click();  // Superfetch left on: SysMain is started at exit
    w.machine.ClearJournal();
    w.form().onClose();
    w.form().onClose();
    EXPECT_EQ(w.machine.processes.Commands(), std::vector<std::string>{"/c sc start SysMain"});
    EXPECT_EQ(w.ui.quits, 1);
}

TEST(Exit, CloseRequestIsRefusedWhileANoticeIsUp) {
    Desktop w;
    w.Opened().Box(Option::Prefetcher).Click();
    w.form().applyButton.Click();
    ASSERT_TRUE(w.windows->appliedNotice.shown);
    EXPECT_FALSE(w.form().onCloseQuery());
    w.windows->appliedNotice.okButton.Click();
    EXPECT_TRUE(w.form().onCloseQuery());
}

TEST(DefaultErrorText, AddsAFullStopOnlyAfterLettersAndDigits) {
    EXPECT_EQ(DefaultErrorText(L"Cannot open file"), L"Cannot open file.");
    EXPECT_EQ(DefaultErrorText(L"Done."), L"Done.");
    EXPECT_EQ(DefaultErrorText(L"What?"), L"What?.");  // '?' sorts after '.'
    EXPECT_EQ(DefaultErrorText(L"x!"), L"x!");         // '!' sorts before '.'
    EXPECT_EQ(DefaultErrorText(L""), L"");
}

}  // namespace
}  // namespace korvane::test
