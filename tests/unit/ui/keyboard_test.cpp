// F1, Ctrl+A and Ctrl+Z wherever the focus is, and the Space rule of the TRIM box.
#include <gtest/gtest.h>

#include "desktop.h"

namespace korvane::test {
namespace {

constexpr wchar_t kCtrlA = 1, kCtrlZ = 26, kSpace = 32;

std::string Boxes(MainWindow& f) {
    std::string s;
    for (const CheckBox& b : f.optionBoxes) s += b.checked ? '1' : '0';
    return s;
}

TEST(KeyDown, F1OpensTheHelpFileFromEveryFocusHolder) {
    Desktop w;
    w.machine.shell.desktopShell = true;
    w.machine.files.Put(L"Korvane.chm", "ITSF");
    MainWindow& f = w.Opened();
    f.onKeyDown(112);
    f.Box(Option::SystemCache).onKeyDown(112);
    f.exitButton.onKeyDown(112);
    f.onKeyDown(113);
    f.Box(Option::SystemCache).onKeyDown(65);
    const std::string open =
        "desktop shell verb=open file=C:\\Users\\me\\Downloads\\Korvane.chm params= dir=C:\\Windows\\system32 show=1";
    EXPECT_EQ(w.machine.journal, std::vector<std::string>(3, open));
    EXPECT_TRUE(f.enabled);
}

// With no way to open it for the desktop's user, F1 starts nothing and says where the file is; with
// no file, that it is missing there.
TEST(KeyDown, F1WithoutADesktopShellShowsTheHelpFilesPath) {
    for (bool there : {true, false}) {
        SCOPED_TRACE(there ? "help file there" : "no help file");
        Desktop w;
        if (there) w.machine.files.Put(L"Korvane.chm", "ITSF");
        MainWindow& f = w.Opened();
        f.exitButton.onKeyDown(112);
        EXPECT_EQ(Narrow(w.windows->saveLoadNotice.message.caption),
                  std::string(there ? "Справка: " : "Нет файла справки: ") + "C:\\Users\\me\\Downloads\\Korvane.chm");
        EXPECT_TRUE(w.windows->saveLoadNotice.shown);
        EXPECT_FALSE(f.enabled);
        EXPECT_TRUE(w.machine.Entries("start").empty());
        EXPECT_EQ(w.machine.Entries("show"), std::vector<std::string>{"show Form5"});
    }
}

TEST(KeyPress, CtrlAAndCtrlZActFromEveryFocusHolder) {
    for (int holder = 0; holder < 3; ++holder) {
        Desktop w;
        MainWindow& f = w.Opened();
        auto press = [&](wchar_t ch) {
            if (holder == 0) f.onKeyPress(ch);
            if (holder == 1) f.Box(Option::Prefetcher).onKeyPress(ch);
            if (holder == 2) f.applyButton.onKeyPress(ch);
        };
        press(kCtrlA);
        EXPECT_EQ(Boxes(f), "11111111111111") << holder;
        EXPECT_TRUE(f.tuner.plan().pendingChanges) << holder;
        press(kCtrlZ);
        EXPECT_EQ(Boxes(f), "00000000000000") << holder;
        EXPECT_TRUE(w.machine.journal.empty()) << holder;
    }
}

TEST(KeyPress, SpaceOnTheTrimBoxKeepsItTickedWhileTrimWasOn) {
    Desktop w;
    w.machine.processes.trimAnswer = B("DisableDeleteNotify = 0\r\n");
    MainWindow& f = w.Opened();
    ASSERT_TRUE(f.Box(Option::Trim).checked);
    f.Box(Option::Trim).onKeyPress(kSpace);
    EXPECT_FALSE(f.Box(Option::Trim).checked);
    f.Box(Option::Trim).Click();  // the box's own toggle when Space is released
    EXPECT_TRUE(f.Box(Option::Trim).checked);

    f.Box(Option::Superfetch).Click();
    f.Box(Option::Superfetch).onKeyPress(kSpace);  // the Space rule is the TRIM box's alone
    f.onKeyPress(kSpace);
    EXPECT_TRUE(f.Box(Option::Trim).checked);
    EXPECT_TRUE(f.Box(Option::Superfetch).checked);

    Desktop off;  // TRIM off: Space toggles it like any box
    MainWindow& g = off.Opened();
    g.Box(Option::Trim).onKeyPress(kSpace);
    g.Box(Option::Trim).Click();
    EXPECT_TRUE(g.Box(Option::Trim).checked);
}

}  // namespace
}  // namespace korvane::test
