// Start-up: gates in order, the application title, the mutex, and the two exits.
#include <gtest/gtest.h>

#include "fakes.h"

namespace korvane::test {
namespace {

TEST(ApplicationTitle, FollowsTheProgramFileName) {
    EXPECT_EQ(ApplicationTitle(L"C:\\Downloads\\Korvane X64.exe"), L"Korvane x64");
    EXPECT_EQ(ApplicationTitle(L"D:\\a.b\\KORVANE.backup.exe"), L"Korvane");
    EXPECT_EQ(ApplicationTitle(L"Программа.exe"), L"Программа");
    EXPECT_EQ(ApplicationTitle(L"C:\\x\\ПРОГРАММА.EXE"), L"Программа");
}

TEST(VersionOrder, IsOrdinalWithPrefixFirst) {
    EXPECT_LT(CompareOrdinal(L"6.0", L"6.1"), 0);
    EXPECT_LT(CompareOrdinal(L"", L"6.1"), 0);
    EXPECT_LT(CompareOrdinal(L"6", L"6.1"), 0);
    EXPECT_LT(CompareOrdinal(L"10.0", L"6.1"), 0);
    EXPECT_EQ(CompareOrdinal(L"6.1", L"6.1"), 0);
    EXPECT_GT(CompareOrdinal(L"6.1.1", L"6.1"), 0);
    EXPECT_GT(CompareOrdinal(L"6.3", L"6.1"), 0);
}

TEST(StartUp, PlainSystemStartsWithoutMessage) {
    World w;
    w.Start();
    EXPECT_FALSE(w.form().Terminated());
    EXPECT_TRUE(w.ui.messages.empty());
    EXPECT_EQ(w.system.mutexNames, std::vector<Str>{L"Korvane x64OneInstance32.Default"});
    EXPECT_EQ(w.form().windowsVersion, L"6.3");
    EXPECT_EQ(w.form().isServer, 0);
    EXPECT_EQ(w.form().activeControl, &w.form().Box(Option::Trim));
    EXPECT_EQ(w.form().Box(Option::SystemCache).top, 91);
}

struct MutexCase {
    MutexOutcome outcome;
    bool runs;
};
class MutexOutcomes : public ::testing::TestWithParam<MutexCase> {};
TEST_P(MutexOutcomes, OnlyATimeOutRefuses) {
    World w;
    w.system.mutex = GetParam().outcome;
    w.Start();
    EXPECT_EQ(!w.form().Terminated(), GetParam().runs);
    EXPECT_TRUE(w.ui.messages.empty());
}
INSTANTIATE_TEST_SUITE_P(All, MutexOutcomes,
                         ::testing::Values(MutexCase{MutexOutcome::Acquired, true},
                                           MutexCase{MutexOutcome::Abandoned, true},
                                           MutexCase{MutexOutcome::Failed, true},
                                           MutexCase{MutexOutcome::TimedOut, false}));

// A gate that fails ends the program before anything touches the system.
void ExpectNothingDone(const World& w) {
    EXPECT_TRUE(w.Entries("reg ").empty());
    EXPECT_TRUE(w.Entries("cmd ").empty());
    EXPECT_TRUE(w.Entries("query ").empty());
    EXPECT_EQ(w.ui.quits, 1);
}

TEST(Gates, Wow64EndsThe32BitBuildSilentlyBeforeTheMutex) {
    World w;
    w.system.wow64 = true;
    w.Start(BuildInfo{true});
    EXPECT_TRUE(w.form().Terminated());
    EXPECT_TRUE(w.system.mutexNames.empty());
    EXPECT_TRUE(w.ui.messages.empty());
    ExpectNothingDone(w);
}

TEST(Gates, The64BitBuildHasNoWow64Gate) {
    World w;
    w.system.wow64 = true;
    w.Start(BuildInfo{false});
    EXPECT_FALSE(w.form().Terminated());
    EXPECT_TRUE(w.Entries("wow64?").empty());
}

TEST(Gates, The32BitBuildOn32BitWindowsRuns) {
    World w;
    w.system.programPath = L"C:\\Korvane x32.exe";
    w.Start(BuildInfo{true});
    EXPECT_FALSE(w.form().Terminated());
    EXPECT_EQ(w.system.mutexNames, std::vector<Str>{L"Korvane x32OneInstance32.Default"});
    EXPECT_EQ(w.form().footerLine1.caption, L"Korvane x32.Версия 2.10.Автор:Orlek");
}

TEST(Gates, SecondInstanceEndsSilently) {
    World w;
    w.system.mutex = MutexOutcome::TimedOut;
    w.Start();
    EXPECT_TRUE(w.ui.messages.empty());
    ExpectNothingDone(w);
}

TEST(Gates, UnwritableDirectoryShowsTheMessage) {
    World w;
    w.files.directories.insert(w.files.Full(L"C"));  // a subdirectory named like the probe
    w.Start();
    EXPECT_EQ(w.ui.messages, std::vector<std::string>{"Korvane|Запуск программы невозможен! Программа будет закрыта."});
    EXPECT_TRUE(w.form().Terminated());
    ExpectNothingDone(w);
}

TEST(Gates, UncDirectoryGivesABackslashProbeThatFails) {
    World w;
    w.system.currentDir = L"\\\\server\\share";
    w.Start();
    EXPECT_EQ(w.ui.messages.size(), 1u);
    EXPECT_TRUE(w.form().Terminated());
}

TEST(Gates, ExistingProbeFileIsLeftAsItWas) {
    World w;
    w.files.Put(L"C", "user data");
    w.Start();
    EXPECT_FALSE(w.form().Terminated());
    EXPECT_EQ(w.files.Content(L"C"), "user data");
    // another one-letter probe was created and removed again
    EXPECT_EQ(w.Entries("file create ").size(), 1u);
    EXPECT_NE(w.Entries("file create ")[0], "file create " + w.files.Full(L"C"));
    EXPECT_FALSE(w.files.Has(L"A"));
}

TEST(Gates, ProbeIsRemovedAfterwards) {
    World w;
    w.Start();
    EXPECT_FALSE(w.files.Has(L"C"));
    EXPECT_EQ(w.Entries("file create "), std::vector<std::string>{"file create c:\\users\\me\\downloads\\c"});
}

struct VersionCase {
    const wchar_t* version;  // nullptr: value missing
    bool runs;
};
class VersionGate : public ::testing::TestWithParam<VersionCase> {};
TEST_P(VersionGate, EndsSilentlyBefore61) {
    World w;
    const char* key = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion";
    if (GetParam().version)
        w.registry.SetString(key, "CurrentVersion", GetParam().version);
    else
        w.registry.DeleteValue(key, "CurrentVersion");
    w.Start();
    EXPECT_EQ(!w.form().Terminated(), GetParam().runs);
    EXPECT_TRUE(w.ui.messages.empty());
    if (!GetParam().runs) {
        EXPECT_TRUE(w.Entries("reg set").empty());
        EXPECT_TRUE(w.Entries("query").empty());
    }
}
INSTANTIATE_TEST_SUITE_P(All, VersionGate,
                         ::testing::Values(VersionCase{L"6.1", true}, VersionCase{L"6.2", true},
                                           VersionCase{L"6.3", true}, VersionCase{L"6.0", false},
                                           VersionCase{L"5.1", false}, VersionCase{L"", false},
                                           VersionCase{nullptr, false}, VersionCase{L"10.0", false}));

TEST(Gates, VersionOfWrongTypeEndsThroughTheGuard) {
    World w;
    w.registry.SetDword("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", 6);
    w.Start();
    EXPECT_EQ(w.ui.messages,
              std::vector<std::string>{"Korvane|Invalid data type for 'CurrentVersion'. Программа будет закрыта."});
    EXPECT_TRUE(w.form().Terminated());
}

TEST(InstallationType, OnlyServerInTwoSpellingsIsAServer) {
    for (auto [type, server] : std::vector<std::pair<const wchar_t*, int>>{
             {L"Server", 1}, {L"server", 1}, {L"SERVER", 0}, {L"Server Core", 0}, {L"Client", 0}, {nullptr, 0}}) {
        World w;
        const char* key = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion";
        if (type)
            w.registry.SetString(key, "InstallationType", type);
        else
            w.registry.DeleteValue(key, "InstallationType");
        w.Start();
        EXPECT_EQ(w.form().isServer, server) << (type ? Narrow(type) : "missing");
        EXPECT_FALSE(w.form().Terminated());
    }
}

TEST(Exit, WithNothingAppliedEndsAtOnce) {
    World w;
    w.Start();
    w.form().Box(Option::Superfetch).SetChecked(true);  // changed, never applied
    w.ClearJournal();
    w.form().exitButton.Click();
    EXPECT_TRUE(w.form().Terminated());
    EXPECT_TRUE(w.Entries("cmd ").empty());
    EXPECT_TRUE(w.Entries("show ").empty());
}

TEST(Exit, ClosingTheWindowRunsTheExitCommandsOnce) {
    World w;
    w.Start();
    w.form().startSysMainOnExit = true;
    w.ClearJournal();
    w.form().Closed();
    w.form().Closed();
    EXPECT_EQ(w.processes.Commands(), std::vector<std::string>{"/c sc start SysMain"});
    EXPECT_EQ(w.ui.quits, 1);
}

TEST(Exit, CloseRequestIsRefusedWhileANoticeIsUp) {
    World w;
    w.Start();
    w.form().Box(Option::Prefetcher).SetChecked(true);
    w.form().applyButton.Click();
    ASSERT_TRUE(w.program->appliedNotice.shown);
    EXPECT_FALSE(w.form().onCloseQuery());
    w.program->appliedNotice.okButton.Click();
    EXPECT_TRUE(w.form().onCloseQuery());
}

TEST(DefaultErrorText, AddsAFullStopOnlyAfterLettersAndDigits) {
    EXPECT_EQ(DefaultErrorText(L"Cannot open file"), L"Cannot open file.");
    EXPECT_EQ(DefaultErrorText(L"Done."), L"Done.");
    EXPECT_EQ(DefaultErrorText(L"What?"), L"What?.");  // '?' sorts after '.'
    EXPECT_EQ(DefaultErrorText(L"x!"), L"x!");         // '!' sorts before '.'
    EXPECT_EQ(DefaultErrorText(L""), L"");
}

// The first start on a machine keeps the system's values before the state reading writes anything
// (its defaults, SysMain's Start) and leaves the restore script; later starts keep that record.
TEST(OriginalValuesAtStart, FirstStartCapturesBeforeAnyWriteAndLaterStartsKeepIt) {
    World w;
    w.ForgetOriginalValues();
    w.registry.DeleteValue(kMM, "LargeSystemCache");        // the reading writes its default
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);  // the reading writes SysMain's Start
    w.Start();
    std::vector<std::string> writes = w.Entries("reg set ");
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes[0].rfind("reg set HKLM\\SOFTWARE\\Korvane\\", 0), 0u) << writes[0];
    const std::string firstOther = *std::find_if(writes.begin(), writes.end(), [](const std::string& e) {
        return e.rfind("reg set HKLM\\SOFTWARE\\Korvane\\", 0) != 0;
    });
    EXPECT_NE(firstOther.find("LargeSystemCache"), std::string::npos) << firstOther;
    ASSERT_EQ(w.form().keptValues.outcome, RecordOutcome::Stored);
    EXPECT_EQ(w.form().restoreFile, RestoreFileOutcome::Written);
    const std::string script = w.files.Content(kRestoreFileName);
    const Bytes recordBefore = w.registry.Get("HKLM\\SOFTWARE\\Korvane", "OriginalValues")->data;

    // The tuned system is not taken for the original: a start from another folder keeps the record
    // and writes the same script there.
    w.system.currentDir = L"D:\\Other";
    w.ClearJournal();
    w.Start();
    EXPECT_EQ(w.form().keptValues.outcome, RecordOutcome::Kept);
    EXPECT_TRUE(w.Entries("reg set HKLM\\SOFTWARE\\Korvane").empty());
    EXPECT_EQ(w.registry.Get("HKLM\\SOFTWARE\\Korvane", "OriginalValues")->data, recordBefore);
    EXPECT_EQ(w.files.Content(L"D:\\Other\\" + Str(kRestoreFileName)), script);
}

TEST(OriginalValuesAtStart, ADamagedRecordOrAnUnwritableFolderChangesNothingElse) {
    World w;
    w.ForgetOriginalValues();
    w.registry.SetString("HKLM\\SOFTWARE\\Korvane", "OriginalValues", L"not a record");
    w.Start();
    EXPECT_FALSE(w.form().Terminated());
    EXPECT_EQ(w.form().keptValues.outcome, RecordOutcome::Damaged);
    EXPECT_EQ(w.form().restoreFile, RestoreFileOutcome::NotWritten);
    EXPECT_EQ(w.registry.String("HKLM\\SOFTWARE\\Korvane", "OriginalValues"), L"not a record");
    EXPECT_FALSE(w.files.Has(kRestoreFileName));
    EXPECT_TRUE(w.ui.messages.empty());
}

}  // namespace
}  // namespace korvane::test
