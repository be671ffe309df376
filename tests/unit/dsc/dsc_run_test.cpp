// /dsc get|test|set|export on the in-memory machine: the JSON lines, the exit codes, and what is
// (and is not) written and run.
#include <gtest/gtest.h>

#include "dsc/dsc_run.h"
#include "json/json_input.h"
#include "json_lookup.h"
#include "keys.h"
#include "recording_log.h"

namespace korvane::test {
namespace {

using Operation = CommandLine::DscOperation;

struct Answer {
    ExitCode code;
    std::vector<JsonValue> lines;  // standard output, line by line
    std::string out, err;
};

Answer Dsc(Machine& w, Operation operation, const std::string& input, bool whatIf = false) {
    CommandLine command;
    command.mode = CommandLine::Mode::Dsc;
    command.dsc = true;
    command.operation = operation;
    command.whatIf = whatIf;
    Answer a;
    RecordingLog log;
    a.code = RunDsc(w.platform, command, input, &a.out, &a.err, log, BuildInfo{});
    size_t from = 0;
    for (size_t nl; (nl = a.out.find('\n', from)) != std::string::npos; from = nl + 1) {
        std::string error;
        std::optional<JsonValue> v = ParseJson(a.out.substr(from, nl - from), &error);
        EXPECT_TRUE(v) << error << ": " << a.out;
        if (v) a.lines.push_back(*v);
    }
    EXPECT_EQ(from, a.out.size()) << "output ends with a line break";
    return a;
}

bool Prop(const JsonValue& state, const char* name) {
    const JsonValue* v = state.Find(name);
    EXPECT_TRUE(v && v->kind == JsonValue::Kind::Boolean) << name;
    return v && v->boolean;
}

std::vector<std::string> Names(const JsonValue& array) {
    std::vector<std::string> out;
    for (const JsonValue& v : array.items) out.push_back(v.text);
    return out;
}

// What a reading may do: read, hold the instance mutex, and ask fsutil.
void ExpectNothingWritten(const Machine& w) {
    for (const std::string& e : w.journal) EXPECT_TRUE(e.rfind("query ", 0) == 0 || e.rfind("mutex ", 0) == 0) << e;
}

TEST(DscGet, PrintsTheFourteenOptionsAndChangesNothing) {
    Machine w;
    w.ForgetOriginalValues();
    w.registry.DeleteValue(kMM, "LargeSystemCache");  // no default written
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    w.ClearJournal();
    for (Operation op : {Operation::Get, Operation::Export}) {
        const Answer a = Dsc(w, op, op == Operation::Get ? "{\"trim\":true}" : "");
        EXPECT_EQ(a.code, ExitCode::Success) << a.err;
        ASSERT_EQ(a.lines.size(), 1u);
        EXPECT_TRUE(Prop(a.lines[0], "superfetchOff"));
        EXPECT_FALSE(Prop(a.lines[0], "largeSystemCache"));  // judged as Windows does without the value
        EXPECT_EQ(a.lines[0].members.size(), 18u);           // the fourteen, computer, systemDrive, sources, appliedAt
        EXPECT_EQ(At(a.lines[0], "systemDrive", "kind").text, "unknown");  // the machine has no disk
        // The scheduled optimisation as /report and the drive dialog have it: no task here.
        EXPECT_EQ(At(a.lines[0], "systemDrive", "scheduledOptimisationState").text, "cannotRun");
        EXPECT_EQ(At(a.lines[0], "systemDrive", "scheduledOptimisationBlockedBy").items.at(0).text, "taskMissing");
        EXPECT_EQ(At(a.lines[0], "computer").text, "DESKTOP-1");
        EXPECT_TRUE(a.err.empty());
    }
    ExpectNothingWritten(w);
    EXPECT_FALSE(w.registry.HasKey(kOwn));

    // An unelevated fsutil says nothing of TRIM.
    w.processes.trimAnswer = B("The FSUTIL utility requires that you have administrative privileges.\r\n");
    const Answer a = Dsc(w, Operation::Get, "");
    EXPECT_FALSE(Prop(a.lines[0], "trim"));
    EXPECT_EQ(At(a.lines[0], "systemDrive", "trimInWindows").kind, JsonValue::Kind::Null);
}

TEST(DscTest, ComparesOnlyWhatTheInputNamesAndAnswersWithZero) {
    Machine w;
    w.ClearJournal();
    // As found: superfetch on, prefetcher on, the page file kept uncleared.
    Answer a = Dsc(w, Operation::Test, R"({"superfetchOff":true,"prefetcherOff":true,"pageFileClearingOff":true})");
    EXPECT_EQ(a.code, ExitCode::Success);
    ASSERT_EQ(a.lines.size(), 2u);
    EXPECT_FALSE(Prop(a.lines[0], "_inDesiredState"));
    EXPECT_EQ(Names(a.lines[1]), (std::vector<std::string>{"superfetchOff", "prefetcherOff"}));

    a = Dsc(w, Operation::Test, R"({"superfetchOff":false,"pageFileClearingOff":true})");
    EXPECT_EQ(a.code, ExitCode::Success);
    ASSERT_EQ(a.lines.size(), 2u);
    EXPECT_TRUE(Prop(a.lines[0], "_inDesiredState"));
    EXPECT_TRUE(a.lines[1].items.empty());
    ExpectNothingWritten(w);
}

// The registry's values other than these two are left byte for byte; the restart is reported, not done.
TEST(DscSet, ChangesOnlyWhatDiffersAndReportsTheRestart) {
    Machine w;
    w.ClearJournal();
    const Answer a = Dsc(w, Operation::Set, R"({"superfetchOff":true,"prefetcherOff":true,"kernelInMemory":false})");
    EXPECT_EQ(a.code, ExitCode::Success) << a.err;
    ASSERT_EQ(a.lines.size(), 2u);
    EXPECT_TRUE(Prop(a.lines[0], "superfetchOff"));
    EXPECT_TRUE(Prop(a.lines[0], "prefetcherOff"));
    const JsonValue* restart = a.lines[0].Find("_restartRequired");
    ASSERT_TRUE(restart && restart->items.size() == 1u);
    EXPECT_EQ(At(restart->items[0], "system").text, "DESKTOP-1");
    EXPECT_EQ(Names(a.lines[1]), (std::vector<std::string>{"superfetchOff", "prefetcherOff"}));
    std::vector<std::string> writes = w.Entries("reg set ");
    EXPECT_EQ(writes, (std::vector<std::string>{"reg set " + kPrefetch + "\\EnableSuperfetch = dword 0",
                                                "reg set " + kPrefetch + "\\EnablePrefetcher = dword 0"}));
    EXPECT_EQ(w.processes.Commands(),
              (std::vector<std::string>{"/c sc stop SysMain", "/c sc config SysMain start= disabled"}));
    EXPECT_TRUE(w.Entries("exitwindows").empty());

    // In force now: test says so, and set again changes nothing, both still asking for the restart.
    const Answer test = Dsc(w, Operation::Test, R"({"superfetchOff":true,"prefetcherOff":true})");
    EXPECT_TRUE(Prop(test.lines[0], "_inDesiredState"));
    EXPECT_NE(test.lines[0].Find("_restartRequired"), nullptr);
    w.ClearJournal();
    const Answer again = Dsc(w, Operation::Set, R"({"superfetchOff":true,"prefetcherOff":true})");
    EXPECT_EQ(again.code, ExitCode::Success);
    EXPECT_TRUE(again.lines[1].items.empty());
    EXPECT_NE(again.lines[0].Find("_restartRequired"), nullptr);
    EXPECT_TRUE(w.Entries("reg set ").empty());
    EXPECT_TRUE(w.processes.Commands().empty());

    // Once Windows has started again, no more.
    w.system.lastStart = CivilTime{2026, 12, 16, 9, 30, 0};
    for (Operation op : {Operation::Set, Operation::Test})
        EXPECT_EQ(Dsc(w, op, R"({"superfetchOff":true})").lines[0].Find("_restartRequired"), nullptr);
    // Without the time of the start, what this set wrote is still reported.
    w.system.lastStart = std::nullopt;
    EXPECT_NE(Dsc(w, Operation::Set, R"({"prefetcherOff":false})").lines[0].Find("_restartRequired"), nullptr);
}

// The state line of a set that fails is dropped: its error line names the restart a change it
// wrote needs, and every later set and test reports it until Windows has started again.
TEST(DscSet, ARestartAFailedSetLeftIsReportedUntilWindowsStartsAgain) {
    Machine w;
    w.processes.exitCodes["sc config SysMain"] = 5;
    w.processes.withoutEffect = {"sc config SysMain"};
    const Answer failed = Dsc(w, Operation::Set, R"({"superfetchOff":true,"hibernationOff":true})");
    EXPECT_EQ(failed.code, ExitCode::Failed);
    EXPECT_NE(failed.err.find("Windows must still be restarted for superfetchOff to take full effect"),
              std::string::npos)
        << failed.err;

    w.processes.exitCodes.clear();
    w.processes.withoutEffect.clear();
    const Answer test = Dsc(w, Operation::Test, R"({"hibernationOff":true})");
    EXPECT_TRUE(Prop(test.lines[0], "_inDesiredState"));
    ASSERT_NE(test.lines[0].Find("_restartRequired"), nullptr);
    EXPECT_EQ(At(At(test.lines[0], "_restartRequired").items.at(0), "system").text, "DESKTOP-1");
    EXPECT_NE(Dsc(w, Operation::Set, R"({"hibernationOff":true})").lines[0].Find("_restartRequired"), nullptr);
    // A refused set names it too.
    w.drives.HardDisk();
    const Answer refused = Dsc(w, Operation::Set, R"({"prefetcherOff":true})");
    EXPECT_NE(refused.err.find("rotating hard disk"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("restarted for superfetchOff"), std::string::npos) << refused.err;

    w.system.lastStart = CivilTime{2026, 12, 16, 9, 0, 1};
    EXPECT_EQ(Dsc(w, Operation::Test, R"({"hibernationOff":true})").lines[0].Find("_restartRequired"), nullptr);
    EXPECT_EQ(Dsc(w, Operation::Set, R"({"prefetcherOff":true})").err.find("restarted"), std::string::npos);
}

TEST(DscSet, ClearedSuperfetchStartsItsServiceAndHibernationNeedsNoRestart) {
    Machine w;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    w.ClearJournal();
    Answer a = Dsc(w, Operation::Set, R"({"superfetchOff":false})");
    EXPECT_EQ(a.code, ExitCode::Success) << a.err;
    EXPECT_EQ(w.processes.Commands(),
              (std::vector<std::string>{"/c sc config SysMain start= auto", "/c sc start SysMain"}));

    w.system.lastStart = CivilTime{2026, 12, 16, 9, 30, 0};  // restarted since
    w.ClearJournal();
    a = Dsc(w, Operation::Set, R"({"hibernationOff":true})");
    EXPECT_EQ(a.code, ExitCode::Success) << a.err;
    EXPECT_EQ(w.processes.Commands(), std::vector<std::string>{"/c powercfg /h off"});
    EXPECT_TRUE(Prop(a.lines[0], "hibernationOff"));
    EXPECT_EQ(a.lines[0].Find("_restartRequired"), nullptr);
}

TEST(DscSet, WhatIfWritesAndStartsNothingAndListsTheSteps) {
    Machine w;
    w.ForgetOriginalValues();
    w.ClearJournal();
    for (bool bySwitch : {true, false}) {
        const std::string input =
            bySwitch ? R"({"superfetchOff":true,"layoutIniOff":true})" : R"({"superfetchOff":true,"layoutIniOff":true,
                                                "_metadata":{"Microsoft.DSC":{"executionType":"WhatIf"}}})";
        const Answer a = Dsc(w, Operation::Set, input, bySwitch);
        EXPECT_EQ(a.code, ExitCode::Success) << a.err;
        ASSERT_EQ(a.lines.size(), 2u);
        EXPECT_TRUE(Prop(a.lines[0], "superfetchOff"));           // as it would be
        EXPECT_EQ(a.lines[0].Find("_restartRequired"), nullptr);  // nothing was written: a step says it
        const JsonValue* steps = &At(a.lines[0], "_metadata", "whatIf");
        ASSERT_TRUE(steps);
        const std::string sm = kPrefetch.substr(5);  // without "HKLM\\"
        EXPECT_EQ(Names(*steps),
                  (std::vector<std::string>{
                      "Keep the system's original values under HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane",
                      "Set HKEY_LOCAL_MACHINE\\" + kLayout.substr(5) + "\\EnableAutoLayout to REG_DWORD 0",
                      "Run \"C:\\Windows\\system32\\cmd.exe\" /d /c sc stop SysMain",
                      "Set HKEY_LOCAL_MACHINE\\" + sm + "\\EnableSuperfetch to REG_DWORD 0",
                      "Run \"C:\\Windows\\system32\\cmd.exe\" /d /c sc config SysMain start= disabled",
                      "Note what was written, and when, under HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Written",
                      "Restart Windows for superfetchOff, layoutIniOff to take full effect (Korvane never restarts "
                      "it)"}));
        EXPECT_EQ(Names(a.lines[1]), (std::vector<std::string>{"superfetchOff", "layoutIniOff"}));
    }
    ExpectNothingWritten(w);
    EXPECT_EQ(w.registry.Dword(kPrefetch, "EnableSuperfetch"), 3u);
}

std::string SourceOf(const JsonValue& state, const char* name) { return At(state, "sources", name).text; }

// windows as found, korvane once set has written it, changed once something else has.
TEST(DscSources, FollowWhoSetTheValueInForce) {
    Machine w;
    Answer a = Dsc(w, Operation::Get, "");
    for (const auto& [name, source] : At(a.lines[0], "sources").members) EXPECT_EQ(source.text, "windows") << name;
    EXPECT_TRUE(At(a.lines[0], "appliedAt").members.empty());

    w.system.utcTime = L"2026-12-19T16:30:00Z";
    ASSERT_EQ(Dsc(w, Operation::Set, R"({"superfetchOff":true,"hibernationOff":true})").code, ExitCode::Success);
    a = Dsc(w, Operation::Test, R"({"superfetchOff":true})");
    EXPECT_EQ(SourceOf(a.lines[0], "superfetchOff"), "korvane");
    EXPECT_EQ(SourceOf(a.lines[0], "hibernationOff"), "korvane");
    EXPECT_EQ(SourceOf(a.lines[0], "prefetcherOff"), "windows");
    EXPECT_EQ(At(a.lines[0], "appliedAt", "superfetchOff").text, "2026-12-19T16:30:00Z");
    EXPECT_EQ(At(a.lines[0], "appliedAt").members.size(), 2u);

    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 1);  // an update, a policy, another tool
    w.registry.SetDword(kPrefetch, "EnablePrefetcher", 0);
    a = Dsc(w, Operation::Get, "");
    EXPECT_EQ(SourceOf(a.lines[0], "superfetchOff"), "changed");
    EXPECT_EQ(SourceOf(a.lines[0], "prefetcherOff"), "changed");
    EXPECT_EQ(At(a.lines[0], "appliedAt", "superfetchOff").text, "2026-12-19T16:30:00Z");
    // Put back as Windows had it: Windows' again, whatever Korvane wrote before.
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 3);
    EXPECT_EQ(SourceOf(Dsc(w, Operation::Get, "").lines[0], "superfetchOff"), "windows");
}

// A key the change would create is named, not made.
TEST(DscSet, WhatIfNamesTheKeyItWouldCreate) {
    Machine w;
    w.registry.DeleteKey(kRestorePolicy);
    w.ClearJournal();
    const Answer a = Dsc(w, Operation::Set, R"({"systemRestoreOff":true})", true);
    ASSERT_EQ(a.code, ExitCode::Success) << a.err;
    const std::string policy = "HKEY_LOCAL_MACHINE\\" + kRestorePolicy.substr(5);
    EXPECT_EQ(Names(At(a.lines[0], "_metadata", "whatIf")),
              (std::vector<std::string>{"Create " + policy, "Set " + policy + "\\DisableSR to REG_DWORD 1",
                                        "Note what was written, and when, under "
                                        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Written"}));
    EXPECT_FALSE(w.registry.HasKey(kRestorePolicy));
    ExpectNothingWritten(w);
}

// On a hard disk set changes nothing unless the input allows it; reading and an input already in
// force are not refused.
TEST(DscSet, OnAHardDiskOnlyWithAllowAnyDrive) {
    Machine w;
    w.drives.HardDisk();
    w.ClearJournal();
    Answer a = Dsc(w, Operation::Set, R"({"superfetchOff":true})");
    EXPECT_EQ(a.code, ExitCode::Failed);
    EXPECT_NE(a.err.find("rotating hard disk"), std::string::npos) << a.err;
    EXPECT_TRUE(w.Entries("reg set ").empty());
    EXPECT_EQ(At(Dsc(w, Operation::Get, "").lines[0], "systemDrive", "kind").text, "hdd");
    EXPECT_EQ(Dsc(w, Operation::Set, R"({"superfetchOff":false})").code, ExitCode::Success);

    a = Dsc(w, Operation::Set, R"({"superfetchOff":true,"allowAnyDrive":true})");
    EXPECT_EQ(a.code, ExitCode::Success) << a.err;
    EXPECT_EQ(w.registry.Dword(kPrefetch, "EnableSuperfetch"), 0u);
}

struct RefusalCase {
    const char* what;
    std::function<void(Machine&)> arrange;
    std::string input;
    ExitCode code;
    const char* message;
    Operation operation = Operation::Set;
    bool keepsTheRecordFirst = false;  // the refusal is that the record could not be kept
};
std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.what; }
class DscRefusalTest : public ::testing::TestWithParam<RefusalCase> {};
// On a first run: the refusal is decided before the record or the restore script is kept.
TEST_P(DscRefusalTest, SaysWhyOnStandardErrorAndWritesNothingAlsoOnAFirstRun) {
    Machine w;
    w.ForgetOriginalValues();
    GetParam().arrange(w);
    w.ClearJournal();
    const Answer a = Dsc(w, GetParam().operation, GetParam().input);
    EXPECT_EQ(a.code, GetParam().code);
    EXPECT_TRUE(a.out.empty()) << a.out;
    std::string error;
    const std::optional<JsonValue> line = ParseJson(a.err, &error);
    ASSERT_TRUE(line && line->Find("error")) << a.err;
    EXPECT_NE(At(*line, "error").text.find(GetParam().message), std::string::npos) << a.err;
    for (const char* write : {"reg set ", "reg create ", "reg delete ", "file write"})
        for (const std::string& e : w.Entries(write))
            EXPECT_TRUE(GetParam().keepsTheRecordFirst && e.find(kOwn) != std::string::npos) << e;
    EXPECT_TRUE(w.processes.Commands().empty());
    EXPECT_FALSE(w.files.Has(RestoreFileName(L"DESKTOP-1")));
}
INSTANTIATE_TEST_SUITE_P(
    Table, DscRefusalTest,
    ::testing::Values(
        RefusalCase{"unknown property", [](Machine&) {}, R"({"superfetchOff":true,"turbo":true})",
                    ExitCode::FileDamaged, "unknown property 'turbo'; nothing changed"},
        RefusalCase{"wrong type", [](Machine&) {}, R"({"superfetchOff":1})", ExitCode::FileDamaged, "boolean"},
        RefusalCase{"no input", [](Machine&) {}, "", ExitCode::FileDamaged, "no input"},
        // test compares what the input names: with nothing to compare it is no answer, not "in desired state".
        RefusalCase{"no input for test", [](Machine&) {}, "", ExitCode::FileDamaged, "no input", Operation::Test},
        RefusalCase{"not UTF-8", [](Machine&) {}, "{\"superfetchOff\":true,\"x\":\"\xff\"}", ExitCode::FileDamaged,
                    "not valid UTF-8"},
        RefusalCase{"too large", [](Machine&) {}, "{\"superfetchOff\":true}" + std::string(kJsonInputMaxBytes, ' '),
                    ExitCode::FileDamaged, "larger than"},
        RefusalCase{"another instance", [](Machine& w) { w.system.mutex = MutexOutcome::TimedOut; },
                    R"({"superfetchOff":true})", ExitCode::AnotherInstance, "another copy of Korvane"},
        RefusalCase{"Windows Vista",
                    [](Machine& w) { w.registry.SetString(kCurrentVersion, "CurrentVersion", L"6.0"); },
                    R"({"superfetchOff":true})", ExitCode::UnsupportedPlatform, "Windows 6.0 is not supported"},
        RefusalCase{"working folder not writable", [](Machine& w) { w.files.cannotCreateInCurrentDir = true; },
                    R"({"superfetchOff":true})", ExitCode::DirectoryNotWritable, "working folder"},
        RefusalCase{"damaged record",
                    [](Machine& w) { w.registry.SetRaw(kOwn, "OriginalValues", kRegBinary, B("junk")); },
                    R"({"superfetchOff":true})", ExitCode::Failed, "damaged"},
        RefusalCase{"record not storable (not elevated)",
                    [](Machine& w) {
                        w.ForgetOriginalValues();
                        w.registry.refuseWrites = {kOwn + "\\OriginalValues"};
                    },
                    R"({"superfetchOff":true})", ExitCode::Failed, "run it elevated", Operation::Set, true},
        RefusalCase{"TRIM asked off", [](Machine& w) { w.processes.trimAnswer = B("DisableDeleteNotify = 0\r\n"); },
                    R"({"superfetchOff":true,"trim":false})", ExitCode::Failed, "never turns it off"},
        RefusalCase{"no search service", [](Machine& w) { w.registry.DeleteKey(kWSearch); },
                    R"({"superfetchOff":true,"indexingOff":false})", ExitCode::Failed,
                    "'indexingOff' cannot be changed on this system"},
        RefusalCase{"hard disk", [](Machine& w) { w.drives.HardDisk(); }, R"({"superfetchOff":true})", ExitCode::Failed,
                    "rotating hard disk"}));

TEST(DscSet, AFailedCommandFailsTheRunNamingNothingInForce) {
    Machine w;
    w.processes.exitCodes["sc config SysMain"] = 5;
    w.processes.withoutEffect = {"sc config SysMain"};
    w.ClearJournal();
    const Answer a = Dsc(w, Operation::Set, R"({"superfetchOff":true})");
    EXPECT_EQ(a.code, ExitCode::Failed);
    EXPECT_TRUE(a.out.empty());
    EXPECT_NE(a.err.find("failed"), std::string::npos) << a.err;
}

}  // namespace
}  // namespace korvane::test
