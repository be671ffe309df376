// The right press on an option box: the registry editor jump, and its failure shown by the guard.
#include <gtest/gtest.h>

#include "desktop.h"

namespace korvane::test {
namespace {

TEST(RegistryJump, RightPressOpensTheEditorAtTheBoxsKey) {
    Desktop w;
    MainWindow& f = w.Opened();
    const bool before = f.Box(Option::Indexing).checked;
    f.Box(Option::Indexing).onMouseDown(MouseButton::Right);
    EXPECT_EQ(f.Box(Option::Indexing).checked, before);
    EXPECT_EQ(Narrow(w.machine.registry.String(kRegeditApplet, "Lastkey")),
              "Computer\\HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\services\\WSearch");
    EXPECT_EQ(w.machine.Entries("start ").size(), 1u);
}

TEST(RegistryJump, OtherButtonsAndTheCommandBoxesOpenNothing) {
    Desktop w;
    MainWindow& f = w.Opened();
    f.Box(Option::Superfetch).onMouseDown(MouseButton::Left);
    f.Box(Option::Superfetch).onMouseDown(MouseButton::Middle);
    EXPECT_FALSE(f.Box(Option::Trim).onMouseDown);
    EXPECT_FALSE(f.Box(Option::Hibernation).onMouseDown);
    EXPECT_TRUE(w.machine.journal.empty());
}

TEST(RegistryJump, AFailureIsShownAndEndsTheProgram) {
    Desktop w;
    w.machine.registry.SetDword(kLanguage, "InstallLanguage", 0x419);
    MainWindow& f = w.Opened();
    f.Box(Option::PagingExecutive).onMouseDown(MouseButton::Right);
    EXPECT_EQ(w.ui.messages, std::vector<std::string>{"Korvane|Invalid data type for "
                                                      "'InstallLanguage'. Программа будет закрыта."});
    EXPECT_TRUE(f.Terminated());
}

// The about caption's two lines lead to the author's page.
TEST(AboutLink, ClickOpensTheAuthorsPage) {
    Desktop w;
    w.machine.shell.desktopShell = true;
    MainWindow& f = w.Opened();
    f.footerLine1.onClick();
    f.footerLine2.onClick();
    EXPECT_EQ(w.machine.Entries("desktop shell").size(), 2u);
    EXPECT_NE(w.machine.Entries("desktop shell")[0].find(Narrow(kAuthorPage)), std::string::npos);
    EXPECT_TRUE(w.machine.Entries("show").empty());
}

// With no way to open it for the desktop's user, the page's address is shown instead.
TEST(AboutLink, WithoutADesktopShellShowsTheAddress) {
    Desktop w;
    MainWindow& f = w.Opened();
    f.footerLine1.onClick();
    EXPECT_EQ(w.windows->saveLoadNotice.message.caption, L"Сайт автора: " + Str(kAuthorPage));
    EXPECT_EQ(w.machine.Entries("show"), std::vector<std::string>{"show Form5"});
    EXPECT_FALSE(f.enabled);
}

}  // namespace
}  // namespace korvane::test
