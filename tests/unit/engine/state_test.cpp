// Reading the real state at start: the TRIM query, hibernation, defaults, services and every option.
#include <gtest/gtest.h>

#include "machine.h"

namespace korvane::test {
namespace {

// ---- TRIM

TEST(TrimQuery, RunsFsutilByFullPathThroughAPipe) {
    Machine w;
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
    EXPECT_EQ(w.tuner().state().trimAnswer, std::vector<Str>{L"NTFS DisableDeleteNotify = 1  (Allowed values : "
                                                             L"0 - enable, 1 - disable)"});
}

struct TrimCase {
    const char* what;
    std::optional<Bytes> output;
    bool on;                      // the box, by the start-up's rule
    std::optional<bool> windows;  // TRIM in Windows: only fsutil's answer line says it
};

TEST(TrimQuery, OnlyTheFirstLineIsJudged) {
    std::string longOn(40000, 'x'), longOff(40000, 'x');
    longOn[27] = '0';
    const std::vector<TrimCase> cases = {
        {"short form, 0", B("DisableDeleteNotify = 0\r\n"), true, true},
        {"short form, 1", B("DisableDeleteNotify = 1\r\n"), false, false},
        {"short form without line break", B("DisableDeleteNotify = 0"), true, true},
        {"short form with a trailing blank", B("DisableDeleteNotify = 0 \r\n"), false, std::nullopt},
        {"NTFS form, 0, more text and lines",
         B("NTFS DisableDeleteNotify = 0  (Disabled)\r\nReFS DisableDeleteNotify "
           "= 1\r\n"),
         true, true},
        {"NTFS form, 1", B("NTFS DisableDeleteNotify = 1\r\nReFS DisableDeleteNotify = 0\r\n"), false, false},
        {"NTFS form with LF only", B("NTFS DisableDeleteNotify = 0\n"), true, true},
        {"NTFS form, 2", B("NTFS DisableDeleteNotify = 2\r\n"), false, std::nullopt},
        {"NTFS form, 10", B("NTFS DisableDeleteNotify = 10\r\n"), false, std::nullopt},
        {"27 characters", B("NTFS DisableDeleteNotify = \r\n"), false, std::nullopt},
        {"unelevated", B("The FSUTIL utility requires that you have administrative privileges.\r\n"), false,
         std::nullopt},
        {"usage", B("---- BEHAVIOR Commands Supported ----\r\n\r\nquery     Query the file system behavior\r\n"), false,
         std::nullopt},
        {"empty output", B(""), false, std::nullopt},
        {"empty first line, TRIM on below", B("\r\nDisableDeleteNotify = 0\r\n"), false, std::nullopt},
        {"binary", Bytes{0, 1, 2, 0xFF, 0xFE, 0, '0', '0', 0x80, 13, 10}, false, std::nullopt},
        {"very long first line, 0 at index 27", B(longOn), true, std::nullopt},
        {"very long first line, no 0 at index 27", B(longOff), false, std::nullopt},
        {"not startable", std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        Machine w;
        w.processes.trimAnswer = c.output;
        w.Start();
        EXPECT_EQ(w.tuner().state().trimOn, c.on) << c.what;
        EXPECT_EQ(w.Ticked(Option::Trim), c.on) << c.what;
        EXPECT_EQ(w.tuner().state().TrimInWindows(), c.windows) << c.what;
        EXPECT_FALSE(w.error) << c.what;
    }
}

TEST(TrimQuery, OutputLinesAreKept) {
    Machine w;
    w.processes.trimAnswer = B("NTFS DisableDeleteNotify = 0\r\nReFS DisableDeleteNotify = 0\r\n");
    w.Start();
    EXPECT_EQ(w.tuner().state().trimAnswer,
              (std::vector<Str>{L"NTFS DisableDeleteNotify = 0", L"ReFS DisableDeleteNotify = 0"}));
}

// Without an answer the reading goes on: every later step still runs.
TEST(TrimQuery, NoAnswerLeavesTrimOffAndReadsTheRest) {
    Machine w;
    w.processes.trimAnswer = std::nullopt;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    w.registry.SetMulti(kMM, "PagingFiles", {L""});
    w.files.files.erase(w.files.Full(L"C:\\hiberfil.sys"));
    w.Start();
    const SystemState& s = w.tuner().state();
    EXPECT_TRUE(s.trimAnswer.empty());
    EXPECT_FALSE(s.trimOn);
    EXPECT_TRUE(w.Ticked(Option::Hibernation));
    EXPECT_EQ(s.ahci, AhciState::AlreadyInUse);
    EXPECT_EQ(s.pageFile, PageFileState::Absent);
    EXPECT_TRUE(w.Ticked(Option::Superfetch));
    EXPECT_TRUE(w.Ticked(Option::ClearPageFile));
    EXPECT_FALSE(s.Available(Option::ClearPageFile));
    EXPECT_FALSE(w.tuner().plan().pendingChanges);
}

// ---- hibernation

TEST(Hibernation, FileInTheRootOfTheWindowsDriveMeansOn) {
    struct Case {
        const wchar_t* windows;
        const wchar_t* file;
        bool ticked;
    };
    for (const Case& c : {Case{L"C:\\Windows", L"C:\\hiberfil.sys", false}, Case{L"C:\\Windows", nullptr, true},
                          Case{L"D:\\Windows", L"C:\\hiberfil.sys", true},
                          Case{L"D:\\Windows", L"D:\\hiberfil.sys", false}, Case{L"", L"C:\\hiberfil.sys", true}}) {
        Machine w;
        w.system.windowsDir = c.windows;
        w.files.files.erase(w.files.Full(L"C:\\hiberfil.sys"));
        if (c.file) w.files.Put(c.file, "");
        w.Start();
        EXPECT_EQ(w.Ticked(Option::Hibernation), c.ticked)
            << Narrow(c.windows) << " " << (c.file ? Narrow(c.file) : "-");
    }
}

// ---- option boxes

struct BoxCase {
    std::string key;
    const char* name;
    std::uint32_t value;
    Option option;
    bool ticked;
};

TEST(OptionState, DwordValuesSetTheirOptions) {
    const std::vector<BoxCase> cases = {
        {kPrefetch, "EnableSuperfetch", 0, Option::Superfetch, true},
        {kPrefetch, "EnableSuperfetch", 3, Option::Superfetch, false},
        {kPrefetch, "EnableSuperfetch", 1, Option::Superfetch, false},
        {kPrefetch, "EnablePrefetcher", 0, Option::Prefetcher, true},
        {kPrefetch, "EnablePrefetcher", 3, Option::Prefetcher, false},
        {kMM, "DisablePagingExecutive", 1, Option::PagingExecutive, true},
        {kMM, "DisablePagingExecutive", 2, Option::PagingExecutive, false},
        {kMM, "LargeSystemCache", 1, Option::SystemCache, true},
        {kMM, "LargeSystemCache", 0, Option::SystemCache, false},
        {kFs, "NtfsMemoryUsage", 2, Option::NtfsMemory, true},
        {kFs, "NtfsMemoryUsage", 1, Option::NtfsMemory, false},
        {kFs, "NtfsDisable8dot3NameCreation", 1, Option::ShortNames, true},
        {kFs, "NtfsDisable8dot3NameCreation", 0, Option::ShortNames, false},
        {kFs, "NtfsDisable8dot3NameCreation", 3, Option::ShortNames, false},
        {kWSearch, "Start", 4, Option::Indexing, true},
        {kWSearch, "Start", 3, Option::Indexing, false},
        {kRestorePolicy, "DisableSR", 1, Option::SystemRestore, true},
        {kRestorePolicy, "DisableSR", 2, Option::SystemRestore, false},
        {kDefrag, "Start", 4, Option::DefragService, true},
        {kDefrag, "Start", 2, Option::DefragService, false},
        {kMM, "ClearPageFileAtShutdown", 0, Option::ClearPageFile, true},
        {kMM, "ClearPageFileAtShutdown", 1, Option::ClearPageFile, false},
        {kLayout, "EnableAutoLayout", 0, Option::LayoutIni, true},
        {kLayout, "EnableAutoLayout", 1, Option::LayoutIni, false},
        {kLayout, "EnableAutoLayout", 0xFFFFFFFF, Option::LayoutIni, false},
    };
    for (const auto& c : cases) {
        Machine w;
        w.registry.SetDword(c.key, c.name, c.value);
        w.Start();
        std::string what = std::string(c.name) + " = " + std::to_string(c.value);
        EXPECT_EQ(w.Ticked(c.option), c.ticked) << what;
        EXPECT_TRUE(w.tuner().state().Available(c.option)) << what;
        EXPECT_FALSE(w.tuner().plan().pendingChanges) << what;
    }
}

TEST(OptionState, OnlyAnUpperCaseNIsBootDefragOff) {
    for (auto [text, ticked] : std::vector<std::pair<const wchar_t*, bool>>{
             {L"N", true}, {L"n", false}, {L"No", false}, {L"Y", false}, {L"", false}}) {
        Machine w;
        w.registry.SetString(kBoot, "Enable", text);
        w.Start();
        EXPECT_EQ(w.Ticked(Option::BootDefrag), ticked) << Narrow(text);
        EXPECT_TRUE(w.tuner().state().ValuePresent(Option::BootDefrag));
    }
}

TEST(OptionState, PresentValuesSetTheirFlags) {
    Machine w;
    w.Start();
    const SystemState& s = w.tuner().state();
    for (Option o : {Option::LayoutIni, Option::BootDefrag, Option::SystemRestore})
        EXPECT_TRUE(s.ValuePresent(o)) << static_cast<int>(o);
}

// A fresh system: the created values get their defaults, the three optional ones stay absent.
TEST(OptionState, FreshSystemGetsTheDefaultsAsDwords) {
    Machine w;
    for (const char* name : {"EnableSuperfetch", "EnablePrefetcher"}) w.registry.DeleteValue(kPrefetch, name);
    for (const char* name : {"DisablePagingExecutive", "LargeSystemCache", "ClearPageFileAtShutdown"})
        w.registry.DeleteValue(kMM, name);
    for (const char* name : {"NtfsMemoryUsage", "NtfsDisable8dot3NameCreation"}) w.registry.DeleteValue(kFs, name);
    w.registry.DeleteKey(kLayout);
    w.registry.DeleteKey(kBoot);
    w.registry.DeleteKey(kRestorePolicy);
    w.Start();
    const std::string &p = kPrefetch, &m = kMM, &f = kFs;
    EXPECT_EQ(
        w.Entries("reg set "),
        (std::vector<std::string>{
            "reg set " + p + "\\EnableSuperfetch = dword 3", "reg set " + p + "\\EnablePrefetcher = dword 3",
            "reg set " + m + "\\DisablePagingExecutive = dword 0", "reg set " + m + "\\LargeSystemCache = dword 0",
            "reg set " + f + "\\NtfsMemoryUsage = dword 0", "reg set " + f + "\\NtfsDisable8dot3NameCreation = dword 2",
            "reg set " + m + "\\ClearPageFileAtShutdown = dword 0"}));
    // reading whether the optional values exist creates neither them nor their keys
    for (const std::string& key : {kLayout, kBoot, kRestorePolicy}) EXPECT_FALSE(w.registry.HasKey(key)) << key;
    const SystemState& s = w.tuner().state();
    for (Option o : {Option::LayoutIni, Option::BootDefrag, Option::SystemRestore})
        EXPECT_FALSE(s.ValuePresent(o)) << static_cast<int>(o);
    for (Option o :
         {Option::Superfetch, Option::Prefetcher, Option::PagingExecutive, Option::SystemRestore, Option::SystemCache,
          Option::LayoutIni, Option::BootDefrag, Option::ShortNames, Option::NtfsMemory})
        EXPECT_FALSE(w.Ticked(o)) << static_cast<int>(o);
    EXPECT_TRUE(w.Ticked(Option::ClearPageFile));
}

TEST(OptionState, ExistingValuesAreNotRewrittenAtStart) {
    Machine w;
    w.Start();
    EXPECT_TRUE(w.Entries("reg set ").empty());
    EXPECT_TRUE(w.Entries("cmd ").empty());
}

TEST(Services, SearchServiceNeedsStartAndDelayedAutoStart) {
    for (const char* missing : {"Start", "DelayedAutoStart"}) {
        Machine w;
        w.registry.DeleteValue(kWSearch, missing);
        w.Start();
        EXPECT_TRUE(w.Ticked(Option::Indexing)) << missing;
        EXPECT_FALSE(w.tuner().state().Available(Option::Indexing)) << missing;
        EXPECT_TRUE(w.Entries("reg set ").empty()) << missing;
    }
}

TEST(Services, MissingDefragServiceFixesItsOptionAndHidesTheScheduleAction) {
    Machine w;
    w.registry.DeleteKey(kDefrag);
    w.registry.DeleteKey(kWSearch);
    w.Start();
    EXPECT_FALSE(w.registry.HasKey(kDefrag)) << "reading creates no service key";
    EXPECT_FALSE(w.registry.HasKey(kWSearch)) << "reading creates no service key";
    EXPECT_TRUE(w.Ticked(Option::DefragService));
    EXPECT_FALSE(w.tuner().state().Available(Option::DefragService));
    EXPECT_FALSE(w.tuner().state().defragScheduleOffered);
    EXPECT_FALSE(w.registry.Has(kDefrag, "Start"));
    EXPECT_TRUE(w.Entries("cmd ").empty());
}

TEST(Services, DisabledDefragServiceIsStoppedAndTheScheduleActionHidden) {
    Machine w;
    w.registry.SetDword(kDefrag, "Start", 4);
    w.Start();
    EXPECT_TRUE(w.Ticked(Option::DefragService));
    EXPECT_TRUE(w.tuner().state().Available(Option::DefragService));
    EXPECT_FALSE(w.tuner().state().defragScheduleOffered);
    EXPECT_EQ(w.processes.Commands(), std::vector<std::string>{"/c sc stop defragsvc"});
    EXPECT_EQ(w.registry.Dword(kDefrag, "Start"), 4u);
    EXPECT_TRUE(w.Entries("reg set ").empty());
}

TEST(Services, SuperfetchOffDisablesAndStopsSysMainOnEveryStart) {
    for (bool keyPresent : {true, false}) {
        Machine w;
        w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
        if (!keyPresent) w.registry.DeleteKey(kSysMain);
        w.Start();
        EXPECT_EQ(w.Entries("reg set ").size(), 1u);
        std::vector<std::string> tail;
        for (const auto& e : w.journal)
            if (e.rfind("reg set ", 0) == 0 || e.rfind("cmd ", 0) == 0) tail.push_back(e);
        EXPECT_EQ(tail,
                  (std::vector<std::string>{"reg set " + kSysMain + "\\Start = dword 4", "cmd /c sc stop SysMain"}));
        EXPECT_TRUE(w.Ticked(Option::Superfetch));
    }
}

TEST(Server, SystemRestoreIsFixedAndItsKeyNeverOpened) {
    Machine w;
    w.registry.SetString(kCurrentVersion, "InstallationType", L"Server");
    w.registry.SetDword(kRestorePolicy, "DisableSR", 0);
    w.Start();
    EXPECT_TRUE(w.Ticked(Option::SystemRestore));
    EXPECT_FALSE(w.tuner().state().Available(Option::SystemRestore));
    for (const auto& k : w.registry.opened) EXPECT_EQ(k.find("SystemRestore"), std::string::npos) << k;
}

TEST(StartUp, NoTouchedFlagOrPendingChangeIsLeftByTheReading) {
    Machine w;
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
    w.registry.SetDword(kRestorePolicy, "DisableSR", 1);
    w.files.files.erase(w.files.Full(L"C:\\hiberfil.sys"));
    w.Start();
    for (const OptionInfo& row : kCatalogue)
        if (row.option != Option::Trim) EXPECT_TRUE(w.Ticked(row.option)) << static_cast<int>(row.option);
    const Plan& plan = w.tuner().plan();
    EXPECT_FALSE(plan.needsRestart.Any());
    for (bool flag :
         {plan.pendingChanges, w.tuner().ChangesApplied(), plan.pageFileRemovalRequested, plan.ahciRequested})
        EXPECT_FALSE(flag);
    EXPECT_EQ(w.registry.openKeys(), 0);
}

TEST(StartUp, EveryOpenUsesTheAccessRuleOrReadOnlyWithThe64BitView) {
    Machine w;
    w.Start();
    for (std::uint32_t a : w.registry.accessSeen) EXPECT_TRUE(a == 0xF013F || a == 0x20119) << std::hex << a;
    EXPECT_EQ(w.registry.openKeys(), 0);
}

// A value of the wrong type fails the start; nothing after it runs.
TEST(StartUp, WrongTypeFailsTheStart) {
    struct Case {
        std::string key;
        const char* name;
        Str text;
        const char* message;
    };
    for (const Case& c : {Case{kLayout, "EnableAutoLayout", L"0", "Invalid data type for 'EnableAutoLayout'"},
                          Case{kLayout, "EnableAutoLayout", L"disabled", "Failed to get data for 'EnableAutoLayout'"},
                          Case{kPrefetch, "EnableSuperfetch", L"0", "Invalid data type for 'EnableSuperfetch'"}}) {
        Machine w;
        w.registry.SetDword(kDefrag, "Start",
                            4);  // would run a command near the end
        w.registry.SetString(c.key, c.name, c.text);
        w.Start();
        EXPECT_EQ(w.error, c.message);
        EXPECT_TRUE(w.Entries("reg set ").empty()) << c.message;
        EXPECT_TRUE(w.Entries("cmd ").empty()) << c.message;
        EXPECT_EQ(w.registry.openKeys(), 0);
    }
}

TEST(StartUp, RefusedDefaultWriteFailsTheStart) {
    Machine w;
    w.registry.DeleteValue(kMM, "LargeSystemCache");
    w.registry.refuseWrites = {kMM + "\\LargeSystemCache"};
    w.Start();
    EXPECT_EQ(w.error, "Failed to set data for 'LargeSystemCache'");
}

}  // namespace
}  // namespace korvane::test
