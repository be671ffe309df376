// Reading the real state at start: the TRIM query, hibernation, defaults, services and every box.
#include <gtest/gtest.h>

#include "fakes.h"

namespace korvane::test {
namespace {

const char* const kWSearch = "HKLM\\SYSTEM\\CurrentControlSet\\services\\WSearch";
const char* const kDefrag = "HKLM\\SYSTEM\\CurrentControlSet\\services\\defragsvc";
const char* const kSysMain = "HKLM\\SYSTEM\\CurrentControlSet\\services\\SysMain";
const char* const kLayout = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OptimalLayout";
const char* const kBoot = "HKLM\\SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction";
const char* const kRestore = "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore";

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- TRIM

TEST(TrimQuery, RunsFsutilByFullPathThroughAPipe) {
    World w;
    w.Start();
    ASSERT_EQ(w.processes.captured.size(), 1u);
    EXPECT_EQ(w.processes.captured[0],
              "C:\\Windows\\system32\\fsutil.exe|\"C:\\Windows\\system32\\fsutil.exe\" "
              "behavior query DisableDeleteNotify|C:\\Windows\\system32");
    EXPECT_GE(w.processes.lastTimeout, 20000u);
    EXPECT_LE(w.processes.lastTimeout, 60000u);
    EXPECT_GT(w.processes.lastMaxBytes, 1000u);
    EXPECT_LE(w.processes.lastMaxBytes, 1024u * 1024u);
    for (const auto& e : w.journal) EXPECT_EQ(e.find("trim.txt"), std::string::npos) << e;
    EXPECT_EQ(w.form().trimQueryOutput.lines, std::vector<Str>{L"NTFS DisableDeleteNotify = 1  (Allowed values : "
                                                               L"0 - enable, 1 - disable)"});
}

struct TrimCase {
    const char* what;
    std::optional<Bytes> output;
    bool on;
};

TEST(TrimQuery, OnlyTheFirstLineIsJudged) {
    std::string longOn(40000, 'x'), longOff(40000, 'x');
    longOn[27] = '0';
    const std::vector<TrimCase> cases = {
        {"short form, 0", B("DisableDeleteNotify = 0\r\n"), true},
        {"short form, 1", B("DisableDeleteNotify = 1\r\n"), false},
        {"short form without line break", B("DisableDeleteNotify = 0"), true},
        {"short form with a trailing blank", B("DisableDeleteNotify = 0 \r\n"), false},
        {"NTFS form, 0, more text and lines",
         B("NTFS DisableDeleteNotify = 0  (Disabled)\r\nReFS DisableDeleteNotify "
           "= 1\r\n"),
         true},
        {"NTFS form, 1", B("NTFS DisableDeleteNotify = 1\r\nReFS DisableDeleteNotify = 0\r\n"), false},
        {"NTFS form with LF only", B("NTFS DisableDeleteNotify = 0\n"), true},
        {"27 characters", B("NTFS DisableDeleteNotify = \r\n"), false},
        {"empty output", B(""), false},
        {"empty first line, TRIM on below", B("\r\nDisableDeleteNotify = 0\r\n"), false},
        {"binary", Bytes{0, 1, 2, 0xFF, 0xFE, 0, '0', '0', 0x80, 13, 10}, false},
        {"very long first line, 0 at index 27", B(longOn), true},
        {"very long first line, no 0 at index 27", B(longOff), false},
        {"not startable", std::nullopt, false},
    };
    for (const auto& c : cases) {
        World w;
        w.processes.trimAnswer = c.output;
        w.Start();
        EXPECT_EQ(w.form().trimWasOn, c.on ? 1 : 0) << c.what;
        EXPECT_EQ(w.form().Box(Option::Trim).checked, c.on) << c.what;
        EXPECT_TRUE(w.ui.messages.empty()) << c.what;
        EXPECT_FALSE(w.form().Terminated()) << c.what;
    }
}

TEST(TrimQuery, OutputLinesAreKept) {
    World w;
    w.processes.trimAnswer = B("NTFS DisableDeleteNotify = 0\r\nReFS DisableDeleteNotify = 0\r\n");
    w.Start();
    EXPECT_EQ(w.form().trimQueryOutput.lines,
              (std::vector<Str>{L"NTFS DisableDeleteNotify = 0", L"ReFS DisableDeleteNotify = 0"}));
}

// Without an answer the reading goes on: every later step still runs.
TEST(TrimQuery, NoAnswerLeavesTrimOffAndReadsTheRest) {
    World w;
    w.processes.trimAnswer = std::nullopt;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    w.registry.SetMulti(kMM, "PagingFiles", {L""});
    w.files.files.erase(w.files.Full(L"C:\\hiberfil.sys"));
    w.Start();
    MainWindow& f = w.form();
    EXPECT_TRUE(f.trimQueryOutput.lines.empty());
    EXPECT_EQ(f.trimWasOn, 0);
    EXPECT_TRUE(f.Box(Option::Hibernation).checked);
    EXPECT_EQ(f.ahci, AhciState::AlreadyInUse);
    EXPECT_EQ(f.pageFile, PageFileState::Absent);
    EXPECT_TRUE(f.Box(Option::Superfetch).checked);
    EXPECT_TRUE(f.Box(Option::ClearPageFile).checked);
    EXPECT_FALSE(f.Box(Option::ClearPageFile).enabled);
    EXPECT_EQ(f.pendingChanges, 0);
}

// ---- hibernation

TEST(Hibernation, FileInTheRootOfTheWindowsDriveClearsTheBox) {
    struct Case {
        const wchar_t* windows;
        const wchar_t* file;
        bool ticked;
    };
    for (const Case& c : {Case{L"C:\\Windows", L"C:\\hiberfil.sys", false}, Case{L"C:\\Windows", nullptr, true},
                          Case{L"D:\\Windows", L"C:\\hiberfil.sys", true},
                          Case{L"D:\\Windows", L"D:\\hiberfil.sys", false}, Case{L"", L"C:\\hiberfil.sys", true}}) {
        World w;
        w.system.windowsDir = c.windows;
        w.files.files.erase(w.files.Full(L"C:\\hiberfil.sys"));
        if (c.file) w.files.Put(c.file, "");
        w.Start();
        EXPECT_EQ(w.form().Box(Option::Hibernation).checked, c.ticked)
            << Narrow(c.windows) << " " << (c.file ? Narrow(c.file) : "-");
    }
}

// ---- option boxes

struct BoxCase {
    const char* key;
    const char* name;
    std::uint32_t value;
    int box;
    bool ticked;
};

TEST(OptionBoxes, DwordValuesTickTheirBoxes) {
    const std::vector<BoxCase> cases = {
        {kPrefetch, "EnableSuperfetch", 0, 1, true},
        {kPrefetch, "EnableSuperfetch", 3, 1, false},
        {kPrefetch, "EnableSuperfetch", 1, 1, false},
        {kPrefetch, "EnablePrefetcher", 0, 2, true},
        {kPrefetch, "EnablePrefetcher", 3, 2, false},
        {kMM, "DisablePagingExecutive", 1, 4, true},
        {kMM, "DisablePagingExecutive", 2, 4, false},
        {kMM, "LargeSystemCache", 1, 7, true},
        {kMM, "LargeSystemCache", 0, 7, false},
        {kFs, "NtfsMemoryUsage", 2, 13, true},
        {kFs, "NtfsMemoryUsage", 1, 13, false},
        {kFs, "NtfsDisable8dot3NameCreation", 1, 11, true},
        {kFs, "NtfsDisable8dot3NameCreation", 0, 11, false},
        {kFs, "NtfsDisable8dot3NameCreation", 3, 11, false},
        {kWSearch, "Start", 4, 6, true},
        {kWSearch, "Start", 3, 6, false},
        {kRestore, "DisableSR", 1, 5, true},
        {kRestore, "DisableSR", 2, 5, false},
        {kDefrag, "Start", 4, 12, true},
        {kDefrag, "Start", 2, 12, false},
        {kMM, "ClearPageFileAtShutdown", 0, 14, true},
        {kMM, "ClearPageFileAtShutdown", 1, 14, false},
        {kLayout, "EnableAutoLayout", 0, 8, true},
        {kLayout, "EnableAutoLayout", 1, 8, false},
        {kLayout, "EnableAutoLayout", 0xFFFFFFFF, 8, false},
    };
    for (const auto& c : cases) {
        World w;
        w.registry.SetDword(c.key, c.name, c.value);
        w.Start();
        std::string what = std::string(c.name) + " = " + std::to_string(c.value);
        EXPECT_EQ(BoxNamed(w.form(), c.box).checked, c.ticked) << what;
        EXPECT_TRUE(BoxNamed(w.form(), c.box).enabled) << what;
        EXPECT_EQ(w.form().pendingChanges, 0) << what;
    }
}

TEST(OptionBoxes, OnlyAnUpperCaseNTicksBootDefrag) {
    for (auto [text, ticked] : std::vector<std::pair<const wchar_t*, bool>>{
             {L"N", true}, {L"n", false}, {L"No", false}, {L"Y", false}, {L"", false}}) {
        World w;
        w.registry.SetString(kBoot, "Enable", text);
        w.Start();
        EXPECT_EQ(w.form().Box(Option::BootDefrag).checked, ticked) << Narrow(text);
        EXPECT_EQ(w.form().bootOptimizeValuePresent, 1);
    }
}

TEST(OptionBoxes, PresentValuesSetTheirFlags) {
    World w;
    w.Start();
    EXPECT_EQ(w.form().autoLayoutValuePresent, 1);
    EXPECT_EQ(w.form().bootOptimizeValuePresent, 1);
    EXPECT_EQ(w.form().disableSRValuePresent, 1);
}

// A fresh system: the created values get their defaults, the three optional ones stay absent.
TEST(OptionBoxes, FreshSystemGetsTheDefaultsAsDwords) {
    World w;
    for (const char* name : {"EnableSuperfetch", "EnablePrefetcher"}) w.registry.DeleteValue(kPrefetch, name);
    for (const char* name : {"DisablePagingExecutive", "LargeSystemCache", "ClearPageFileAtShutdown"})
        w.registry.DeleteValue(kMM, name);
    for (const char* name : {"NtfsMemoryUsage", "NtfsDisable8dot3NameCreation"}) w.registry.DeleteValue(kFs, name);
    w.registry.DeleteKey(kLayout);
    w.registry.DeleteKey(kBoot);
    w.registry.DeleteKey(kRestore);
    w.Start();
    const std::string p(kPrefetch), m(kMM), f(kFs);
    EXPECT_EQ(
        w.Entries("reg set "),
        (std::vector<std::string>{
            "reg set " + p + "\\EnableSuperfetch = dword 3", "reg set " + p + "\\EnablePrefetcher = dword 3",
            "reg set " + m + "\\DisablePagingExecutive = dword 0", "reg set " + m + "\\LargeSystemCache = dword 0",
            "reg set " + f + "\\NtfsMemoryUsage = dword 0", "reg set " + f + "\\NtfsDisable8dot3NameCreation = dword 2",
            "reg set " + m + "\\ClearPageFileAtShutdown = dword 0"}));
    // the keys of the optional values exist afterwards, their values do not
    for (const char* key : {kLayout, kBoot, kRestore}) EXPECT_TRUE(w.registry.HasKey(key)) << key;
    EXPECT_FALSE(w.registry.Has(kLayout, "EnableAutoLayout"));
    EXPECT_FALSE(w.registry.Has(kBoot, "Enable"));
    EXPECT_FALSE(w.registry.Has(kRestore, "DisableSR"));
    MainWindow& form = w.form();
    EXPECT_EQ(form.autoLayoutValuePresent + form.bootOptimizeValuePresent + form.disableSRValuePresent, 0);
    for (int n : {1, 2, 4, 5, 7, 8, 9, 11, 13}) EXPECT_FALSE(BoxNamed(form, n).checked) << n;
    EXPECT_TRUE(form.Box(Option::ClearPageFile).checked);
}

TEST(OptionBoxes, ExistingValuesAreNotRewrittenAtStart) {
    World w;
    w.Start();
    EXPECT_TRUE(w.Entries("reg set ").empty());
    EXPECT_TRUE(w.Entries("cmd ").empty());
}

TEST(Services, SearchServiceNeedsStartAndDelayedAutoStart) {
    for (const char* missing : {"Start", "DelayedAutoStart"}) {
        World w;
        w.registry.DeleteValue(kWSearch, missing);
        w.Start();
        EXPECT_TRUE(w.form().Box(Option::Indexing).checked) << missing;
        EXPECT_FALSE(w.form().Box(Option::Indexing).enabled) << missing;
        EXPECT_TRUE(w.Entries("reg set ").empty()) << missing;
    }
}

TEST(Services, MissingDefragServiceTicksAndDisablesItsBoxAndLabel4) {
    World w;
    w.registry.DeleteKey(kDefrag);
    w.Start();
    EXPECT_TRUE(w.form().Box(Option::DefragService).checked);
    EXPECT_FALSE(w.form().Box(Option::DefragService).enabled);
    EXPECT_FALSE(w.form().defragLink.enabled);
    EXPECT_FALSE(w.registry.Has(kDefrag, "Start"));
    EXPECT_TRUE(w.Entries("cmd ").empty());
}

TEST(Services, DisabledDefragServiceIsStoppedAndLabel4Disabled) {
    World w;
    w.registry.SetDword(kDefrag, "Start", 4);
    w.Start();
    EXPECT_TRUE(w.form().Box(Option::DefragService).checked);
    EXPECT_TRUE(w.form().Box(Option::DefragService).enabled);
    EXPECT_FALSE(w.form().defragLink.enabled);
    EXPECT_EQ(w.processes.Commands(), std::vector<std::string>{"/c sc stop defragsvc"});
    EXPECT_EQ(w.registry.Dword(kDefrag, "Start"), 4u);
    EXPECT_TRUE(w.Entries("reg set ").empty());
}

TEST(Services, SuperfetchOffDisablesAndStopsSysMainOnEveryStart) {
    for (bool keyPresent : {true, false}) {
        World w;
        w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
        if (!keyPresent) w.registry.DeleteKey(kSysMain);
        w.Start();
        EXPECT_EQ(w.Entries("reg set ").size(), 1u);
        std::vector<std::string> tail;
        for (const auto& e : w.journal)
            if (e.rfind("reg set ", 0) == 0 || e.rfind("cmd ", 0) == 0) tail.push_back(e);
        EXPECT_EQ(tail, (std::vector<std::string>{"reg set " + std::string(kSysMain) + "\\Start = dword 4",
                                                  "cmd /c sc stop SysMain"}));
        EXPECT_TRUE(w.form().Box(Option::Superfetch).checked);
    }
}

TEST(Server, SystemRestoreBoxIsFixedAndItsKeyNeverOpened) {
    World w;
    w.registry.SetString("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion", "InstallationType", L"Server");
    w.registry.SetDword(kRestore, "DisableSR", 0);
    w.Start();
    EXPECT_TRUE(w.form().Box(Option::SystemRestore).checked);
    EXPECT_FALSE(w.form().Box(Option::SystemRestore).enabled);
    for (const auto& k : w.registry.opened) EXPECT_EQ(k.find("SystemRestore"), std::string::npos) << k;
}

TEST(StartUp, NoTouchedFlagOrPendingChangeIsLeftByTheReading) {
    World w;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    w.registry.SetDword(kPrefetch, "EnablePrefetcher", 0);
    w.registry.SetDword(kMM, "DisablePagingExecutive", 1);
    w.registry.SetDword(kMM, "LargeSystemCache", 1);
    w.registry.SetDword(kFs, "NtfsMemoryUsage", 2);
    w.registry.SetDword(kFs, "NtfsDisable8dot3NameCreation", 1);
    w.registry.SetDword(kWSearch, "Start", 4);
    w.registry.SetDword(kDefrag, "Start", 4);
    w.registry.SetDword(kLayout, "EnableAutoLayout", 0);
    w.registry.SetString(kBoot, "Enable", L"N");
    w.registry.SetDword(kRestore, "DisableSR", 1);
    w.files.files.erase(w.files.Full(L"C:\\hiberfil.sys"));
    w.Start();
    MainWindow& f = w.form();
    for (int n = 1; n <= kOptionCount; ++n)
        if (n != 3) EXPECT_TRUE(BoxNamed(f, n).checked) << n;
    EXPECT_FALSE(f.touched.Any());
    for (bool flag : {f.pendingChanges, f.changesApplied, f.pageFileRemovalRequested, f.ahciRequested})
        EXPECT_FALSE(flag);
    EXPECT_EQ(w.registry.openKeys(), 0);
}

TEST(StartUp, EveryOpenUsesTheAccessRuleOrReadOnlyWithThe64BitView) {
    World w;
    w.Start();
    for (std::uint32_t a : w.registry.accessSeen) EXPECT_TRUE(a == 0xF013F || a == 0x20119) << std::hex << a;
    EXPECT_EQ(w.registry.openKeys(), 0);
}

// A value of the wrong type ends the start through the guard; nothing after it runs.
TEST(StartUp, WrongTypeEndsTheStartThroughTheGuard) {
    struct Case {
        const char* key;
        const char* name;
        Str text;
        const char* message;
    };
    for (const Case& c : {Case{kLayout, "EnableAutoLayout", L"0", "Invalid data type for 'EnableAutoLayout'"},
                          Case{kLayout, "EnableAutoLayout", L"disabled", "Failed to get data for 'EnableAutoLayout'"},
                          Case{kPrefetch, "EnableSuperfetch", L"0", "Invalid data type for 'EnableSuperfetch'"}}) {
        World w;
        w.registry.SetDword(kDefrag, "Start",
                            4);  // would run a command near the end
        w.registry.SetString(c.key, c.name, c.text);
        w.Start();
        EXPECT_EQ(w.ui.messages,
                  std::vector<std::string>{std::string("Korvane|") + c.message + ". Программа будет закрыта."});
        EXPECT_TRUE(w.form().Terminated());
        EXPECT_TRUE(w.Entries("reg set ").empty()) << c.message;
        EXPECT_TRUE(w.Entries("cmd ").empty()) << c.message;
        EXPECT_EQ(w.registry.openKeys(), 0);
    }
}

TEST(StartUp, RefusedDefaultWriteEndsTheStart) {
    World w;
    w.registry.DeleteValue(kMM, "LargeSystemCache");
    w.registry.refuseWrites = {std::string(kMM) + "\\LargeSystemCache"};
    w.Start();
    EXPECT_EQ(w.ui.messages, std::vector<std::string>{"Korvane|Failed to set data for "
                                                      "'LargeSystemCache'. Программа будет закрыта."});
    EXPECT_TRUE(w.form().Terminated());
}

}  // namespace
}  // namespace korvane::test
