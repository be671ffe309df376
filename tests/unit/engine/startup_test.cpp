// The start: gates in order, the application title, the mutex, the installation type and the kept
// original values.
#include <gtest/gtest.h>

#include <algorithm>

#include "machine.h"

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

TEST(StartUp, PlainSystemPassesEveryGate) {
    Machine w;
    Tuner& t = w.Start();
    EXPECT_EQ(w.gate, Tuner::Gate::Passed);
    EXPECT_FALSE(w.error);
    EXPECT_EQ(w.system.mutexNames, std::vector<Str>{L"KorvaneOneInstance32.Default"});
    EXPECT_EQ(t.state().windowsVersion, L"6.3");
    EXPECT_FALSE(t.state().isServer);
}

struct MutexCase {
    MutexOutcome outcome;
    bool runs;
};
class MutexOutcomes : public ::testing::TestWithParam<MutexCase> {};
TEST_P(MutexOutcomes, OnlyATimeOutRefuses) {
    Machine w;
    w.system.mutex = GetParam().outcome;
    w.Start();
    EXPECT_EQ(w.gate, GetParam().runs ? Tuner::Gate::Passed : Tuner::Gate::AnotherInstance);
}
INSTANTIATE_TEST_SUITE_P(All, MutexOutcomes,
                         ::testing::Values(MutexCase{MutexOutcome::Acquired, true},
                                           MutexCase{MutexOutcome::Abandoned, true},
                                           MutexCase{MutexOutcome::Failed, true},
                                           MutexCase{MutexOutcome::TimedOut, false}));

// A gate that refuses stops the start before anything touches the system.
void ExpectNothingDone(const Machine& w) {
    EXPECT_TRUE(w.Entries("reg ").empty());
    EXPECT_TRUE(w.Entries("cmd ").empty());
    EXPECT_TRUE(w.Entries("query ").empty());
}

TEST(Gates, Wow64RefusesThe32BitBuildBeforeTheMutex) {
    Machine w;
    w.system.wow64 = true;
    w.Start(BuildInfo{true});
    EXPECT_EQ(w.gate, Tuner::Gate::Wow64);
    EXPECT_TRUE(w.system.mutexNames.empty());
    ExpectNothingDone(w);
}

TEST(Gates, The64BitBuildHasNoWow64Gate) {
    Machine w;
    w.system.wow64 = true;
    w.Start(BuildInfo{false});
    EXPECT_EQ(w.gate, Tuner::Gate::Passed);
    EXPECT_TRUE(w.Entries("wow64?").empty());
}

TEST(Gates, The32BitBuildOn32BitWindowsRuns) {
    Machine w;
    w.system.programPath = L"C:\\Korvane x32.exe";
    w.Start(BuildInfo{true});
    EXPECT_EQ(w.gate, Tuner::Gate::Passed);
}

// Copies under other names, or the other build, are the same instance: never two at once.
TEST(Gates, EveryCopyTakesTheSameMutexWhateverItsFileIsCalled) {
    for (const wchar_t* path : {L"C:\\Korvane x64.exe", L"C:\\Korvane x32.exe", L"D:\\Tools\\ssd.exe",
                                L"C:\\Users\\me\\Downloads\\Korvane x64 (1).EXE"}) {
        Machine w;
        w.system.programPath = path;
        w.Start(BuildInfo{Str(path).find(L"x32") != Str::npos});
        EXPECT_EQ(w.system.mutexNames, std::vector<Str>{L"KorvaneOneInstance32.Default"});
    }
}

TEST(Gates, SecondInstanceIsRefused) {
    Machine w;
    w.system.mutex = MutexOutcome::TimedOut;
    w.Start();
    EXPECT_EQ(w.gate, Tuner::Gate::AnotherInstance);
    ExpectNothingDone(w);
}

TEST(Gates, UnwritableDirectoryIsRefused) {
    Machine w;
    w.files.directories.insert(w.files.Full(L"C"));  // a subdirectory named like the probe
    w.Start();
    EXPECT_EQ(w.gate, Tuner::Gate::DirectoryNotWritable);
    ExpectNothingDone(w);
}

TEST(Gates, UncDirectoryGivesABackslashProbeThatFails) {
    Machine w;
    w.system.currentDir = L"\\\\server\\share";
    w.Start();
    EXPECT_EQ(w.gate, Tuner::Gate::DirectoryNotWritable);
}

TEST(Gates, ExistingProbeFileIsLeftAsItWas) {
    Machine w;
    w.files.Put(L"C", "user data");
    w.Start();
    EXPECT_EQ(w.gate, Tuner::Gate::Passed);
    EXPECT_EQ(w.files.Content(L"C"), "user data");
    // another one-letter probe was created and removed again
    EXPECT_EQ(w.Entries("file create ").size(), 1u);
    EXPECT_NE(w.Entries("file create ")[0], "file create " + w.files.Full(L"C"));
    EXPECT_FALSE(w.files.Has(L"A"));
}

TEST(Gates, ProbeIsRemovedAfterwards) {
    Machine w;
    w.Start();
    EXPECT_FALSE(w.files.Has(L"C"));
    EXPECT_EQ(w.Entries("file create "), std::vector<std::string>{"file create c:\\users\\me\\downloads\\c"});
}

struct VersionCase {
    const wchar_t* version;  // nullptr: value missing
    bool runs;
};
class VersionGate : public ::testing::TestWithParam<VersionCase> {};
TEST_P(VersionGate, RefusesBefore61) {
    Machine w;
    if (GetParam().version)
        w.registry.SetString(kCurrentVersion, "CurrentVersion", GetParam().version);
    else
        w.registry.DeleteValue(kCurrentVersion, "CurrentVersion");
    w.Start();
    EXPECT_EQ(w.gate, GetParam().runs ? Tuner::Gate::Passed : Tuner::Gate::OldWindows);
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

TEST(Gates, VersionOfWrongTypeFailsTheStart) {
    Machine w;
    w.registry.SetDword(kCurrentVersion, "CurrentVersion", 6);
    w.Start();
    EXPECT_EQ(w.error, "Invalid data type for 'CurrentVersion'");
    EXPECT_TRUE(w.Entries("query").empty());
}

TEST(InstallationType, OnlyServerInTwoSpellingsIsAServer) {
    for (auto [type, server] : std::vector<std::pair<const wchar_t*, bool>>{{L"Server", true},
                                                                            {L"server", true},
                                                                            {L"SERVER", false},
                                                                            {L"Server Core", false},
                                                                            {L"Client", false},
                                                                            {nullptr, false}}) {
        Machine w;
        if (type)
            w.registry.SetString(kCurrentVersion, "InstallationType", type);
        else
            w.registry.DeleteValue(kCurrentVersion, "InstallationType");
        Tuner& t = w.Start();
        EXPECT_EQ(t.state().isServer, server) << (type ? Narrow(type) : "missing");
        EXPECT_EQ(w.gate, Tuner::Gate::Passed);
    }
}

// The first start on a machine keeps the system's values before the state reading writes anything
// (its defaults, SysMain's Start) and leaves the restore script; later starts keep that record.
TEST(OriginalValuesAtStart, FirstStartCapturesBeforeAnyWriteAndLaterStartsKeepIt) {
    Machine w;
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
    ASSERT_EQ(w.tuner().state().keptValues.outcome, RecordOutcome::Stored);
    EXPECT_EQ(w.tuner().state().restoreFile, RestoreFileOutcome::Written);
    const Str name = RestoreFileName(L"DESKTOP-1");
    const std::string script = w.files.Content(name);
    const Bytes recordBefore = w.registry.Get(kOwn, "OriginalValues")->data;

    // The tuned system is not taken for the original: a start from another folder keeps the record
    // and writes the same script there.
    w.system.currentDir = L"D:\\Other";
    w.ClearJournal();
    w.Start();
    EXPECT_EQ(w.tuner().state().keptValues.outcome, RecordOutcome::Kept);
    EXPECT_TRUE(w.Entries("reg set HKLM\\SOFTWARE\\Korvane").empty());
    EXPECT_EQ(w.registry.Get(kOwn, "OriginalValues")->data, recordBefore);
    EXPECT_EQ(w.files.Content(L"D:\\Other\\" + name), script);
}

TEST(OriginalValuesAtStart, ADamagedRecordOrAnUnwritableFolderChangesNothingElse) {
    Machine w;
    w.ForgetOriginalValues();
    w.registry.SetString(kOwn, "OriginalValues", L"not a record");
    Tuner& t = w.Start();
    EXPECT_FALSE(w.error);
    EXPECT_EQ(t.state().keptValues.outcome, RecordOutcome::Damaged);
    EXPECT_EQ(t.state().restoreFile, RestoreFileOutcome::NotWritten);
    EXPECT_EQ(w.registry.String(kOwn, "OriginalValues"), L"not a record");
    EXPECT_FALSE(w.files.Has(RestoreFileName(L"DESKTOP-1")));
}

}  // namespace
}  // namespace korvane::test
