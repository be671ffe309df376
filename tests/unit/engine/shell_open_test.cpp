// Help and the author's page open for the desktop's user: through the desktop's shell, else with the
// shell process's token; never elevated. Without either, the window is given the line to show.
#include <gtest/gtest.h>

#include "engine/shell_open.h"
#include "machine.h"

namespace korvane::test {
namespace {

struct Route {
    const char* what;
    bool desktopShell, shellToken;
    bool secondTried;  // whether the shell user's start was tried
    bool opened;
};
const Route kRoutes[] = {
    {"desktop shell", true, true, false, true},
    {"no desktop shell, the shell's token", false, true, true, true},
    {"neither", false, false, true, false},
};

// Nothing is ever started elevated, nor through this program's own association lookup.
void ExpectNothingElevated(const Machine& w) {
    EXPECT_TRUE(w.Entries("start").empty());
    EXPECT_TRUE(w.Entries("cmd").empty());
}

TEST(OpenHelp, DesktopShellThenTheShellsUserElseTheFilesPath) {
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.what);
        Machine w;
        w.shell.desktopShell = r.desktopShell;
        w.shell.shellToken = r.shellToken;
        Tuner& t = w.Started();
        w.files.Put(L"Korvane.chm", "ITSF");
        const std::optional<Str> line = t.OpenHelp();
        const std::string help = "C:\\Users\\me\\Downloads\\Korvane.chm";
        std::vector<std::string> tried = {"desktop shell " + std::string(r.desktopShell ? "" : "(none) ") +
                                          "verb=open file=" + help + " params= dir=C:\\Windows\\system32 show=1"};
        if (r.secondTried)
            tried.push_back("as shell user " + std::string(r.shellToken ? "" : "(none) ") +
                            "C:\\Windows\\hh.exe | \"C:\\Windows\\hh.exe\" \"" + help + "\" | C:\\Windows\\system32");
        EXPECT_EQ(w.journal, tried);
        EXPECT_EQ(line, r.opened ? std::nullopt : std::optional<Str>(L"Справка: " + Utf8ToStr(help)));
        ExpectNothingElevated(w);
    }
}

// A page of the help file: only the system's viewer opens one, started by the desktop's shell or
// as the shell's user, by its full path.
TEST(OpenHelp, APageOpensInTheSystemsViewerTheSameTwoWays) {
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.what);
        Machine w;
        w.shell.desktopShell = r.desktopShell;
        w.shell.shellToken = r.shellToken;
        Tuner& t = w.Started();
        w.files.Put(L"Korvane.chm", "ITSF");
        const std::optional<Str> line = t.OpenHelp(L"original.htm");
        const std::string topic = "\"C:\\Users\\me\\Downloads\\Korvane.chm::/original.htm\"";
        std::vector<std::string> tried = {"desktop shell " + std::string(r.desktopShell ? "" : "(none) ") +
                                          "verb=open file=C:\\Windows\\hh.exe params=" + topic +
                                          " dir=C:\\Windows\\system32 show=1"};
        if (r.secondTried)
            tried.push_back("as shell user " + std::string(r.shellToken ? "" : "(none) ") +
                            "C:\\Windows\\hh.exe | \"C:\\Windows\\hh.exe\" " + topic + " | C:\\Windows\\system32");
        EXPECT_EQ(w.journal, tried);
        EXPECT_EQ(line,
                  r.opened ? std::nullopt : std::optional<Str>(L"Справка: C:\\Users\\me\\Downloads\\Korvane.chm"));
        ExpectNothingElevated(w);
    }
}

TEST(OpenHelp, ThePathFollowsTheWorkingDirectoryAndTheViewerTheWindowsDirectory) {
    struct Case {
        const wchar_t* currentDir;
        const wchar_t* windowsDir;
        std::string shellUser;  // empty: not tried
        const wchar_t* line;
    };
    for (const Case& c : {Case{L"D:\\", L"C:\\WINNT\\",
                               "as shell user (none) C:\\WINNT\\hh.exe | \"C:\\WINNT\\hh.exe\" \"D:\\Korvane.chm\" | "
                               "C:\\Windows\\system32",
                               L"Справка: D:\\Korvane.chm"},
                          Case{L"D:\\Tools", L"", "", L"Справка: D:\\Tools\\Korvane.chm"}}) {
        Machine w;
        w.system.currentDir = c.currentDir;
        w.system.windowsDir = c.windowsDir;
        Tuner& t = w.Started();
        w.files.Put(HelpFilePath(w.system), "ITSF");
        EXPECT_EQ(t.OpenHelp(), std::optional<Str>(c.line));
        EXPECT_EQ(w.Entries("as shell user"),
                  c.shellUser.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shellUser});
        ExpectNothingElevated(w);
    }
}

TEST(OpenHelp, WithoutTheFileSaysWhereItWasLookedForAndStartsNothing) {
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.what);
        Machine w;
        w.shell.desktopShell = r.desktopShell;
        w.shell.shellToken = r.shellToken;
        w.system.currentDir = L"D:\\Tools";
        Tuner& t = w.Started();
        w.files.directories.insert(w.files.Full(L"Korvane.chm"));  // a folder is no help file
        EXPECT_EQ(t.OpenHelp(), std::optional<Str>(L"Нет файла справки: D:\\Tools\\Korvane.chm"));
        EXPECT_EQ(w.journal, std::vector<std::string>{});
    }
}

TEST(OpenAuthorPage, DesktopShellThenTheShellsUserElseTheAddress) {
    const std::string page = Narrow(kAuthorPage);
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.what);
        Machine w;
        w.shell.desktopShell = r.desktopShell;
        w.shell.shellToken = r.shellToken;
        const std::optional<Str> line = w.Started().OpenAuthorPage();
        std::vector<std::string> tried = {"desktop shell " + std::string(r.desktopShell ? "" : "(none) ") +
                                          "verb= file=" + page + " params= dir=C:\\Windows\\system32 show=1"};
        if (r.secondTried)
            tried.push_back("as shell user " + std::string(r.shellToken ? "" : "(none) ") +
                            "C:\\Windows\\system32\\rundll32.exe | \"C:\\Windows\\system32\\rundll32.exe\" "
                            "url.dll,FileProtocolHandler " +
                            page + " | C:\\Windows\\system32");
        EXPECT_EQ(w.journal, tried);
        EXPECT_EQ(line, r.opened ? std::nullopt : std::optional<Str>(L"Сайт автора: " + Str(kAuthorPage)));
        ExpectNothingElevated(w);
    }
}

}  // namespace
}  // namespace korvane::test
