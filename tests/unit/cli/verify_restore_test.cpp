// /verify reads and compares, writing nothing; /restore puts the kept record back; a command that
// fails, or an option not in force after an apply, fails the run; the event log's source.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/event_source.h"
#include "recording_log.h"

namespace korvane::test {
namespace {

CommandLine With(CommandLine::Mode mode, const char* file = "") { return {mode, Utf8ToStr(file), L"", L""}; }

ExitCode Silent(Machine& w, const CommandLine& command, RecordingLog* log = nullptr) {
    RecordingLog none;
    return RunSilentOn(w, command, log ? *log : none);
}

const char* const kTuned = "C:\\Deploy\\tuned.txt";
// Superfetch and Prefetcher off, the rest as the machine has it (ClearPageFile on).
const char* const kTunedContent = "01100000000001";

// What a check may do: read, hold the instance mutex, and ask fsutil.
void ExpectNothingWritten(const Machine& w) {
    for (const std::string& e : w.journal) EXPECT_TRUE(e.rfind("query ", 0) == 0 || e.rfind("mutex ", 0) == 0) << e;
}

TEST(Verify, AnUntunedSystemDiffersAndNothingIsWritten) {
    Machine w;
    w.ForgetOriginalValues();                         // not even the record is taken
    w.registry.DeleteValue(kMM, "LargeSystemCache");  // nor a default written
    w.registry.SetDword(kDefrag, "Start", 4);         // nor the service stopped
    w.files.Put(Utf8ToStr(kTuned), kTunedContent);
    w.files.cannotCreateInCurrentDir = true;  // nor the working folder probed
    w.ClearJournal();
    RecordingLog log;
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Verify, kTuned), &log), ExitCode::Differs);
    ExpectNothingWritten(w);
    EXPECT_FALSE(w.registry.HasKey(kOwn));
    EXPECT_FALSE(w.files.Has(RestoreFileName(L"DESKTOP-1")));
    EXPECT_TRUE(log.Has("Отличается: «Отключить Superfetch»: нужно 1, сейчас 0."));
    EXPECT_TRUE(log.Has("Отличается: «Отключить Prefetcher»: нужно 1, сейчас 0."));
    EXPECT_TRUE(log.Has("Отличается: «Отключить службу дефрагментации»: нужно 0, сейчас 1."));
    EXPECT_TRUE(log.failures.empty());
}

TEST(Verify, MatchesAfterTheApplyAndFindsAChangeBackWithoutRepairingIt) {
    Machine w;
    w.files.Put(Utf8ToStr(kTuned), kTunedContent);
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Apply, kTuned)), ExitCode::RestartRequired);
    w.ClearJournal();
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Verify, kTuned)), ExitCode::Success);
    ExpectNothingWritten(w);

    w.registry.SetDword(kPrefetch, "EnablePrefetcher", 2);
    w.ClearJournal();
    RecordingLog log;
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Verify, kTuned), &log), ExitCode::Differs);
    EXPECT_TRUE(log.Has("«Отключить Prefetcher»: нужно 1, сейчас 0"));
    // Who set each value: Korvane's apply, something else since, Windows before either.
    EXPECT_TRUE(log.Has("«Отключить Superfetch»: как записала Korvane 2026-12-16T09:00:00Z."));
    EXPECT_TRUE(log.Has("«Оставлять ядро системы в памяти»: как было в Windows до Korvane."));
    EXPECT_TRUE(
        log.Has("«Отключить Prefetcher»: изменено не Korvane (политикой, обновлением или другой программой) "
                "(Korvane записала 2026-12-16T09:00:00Z)."));
    EXPECT_EQ(w.registry.Dword(kPrefetch, "EnablePrefetcher"), 2u);
    ExpectNothingWritten(w);
}

// A missing value is judged as Windows judges it; what this system cannot change, and TRIM left
// off by the file, are not asked for.
TEST(Verify, JudgesMissingValuesByWindowsDefaultsAndAsksNothingImpossible) {
    Machine w;
    for (const char* name : {"LargeSystemCache", "ClearPageFileAtShutdown"}) w.registry.DeleteValue(kMM, name);
    w.registry.DeleteValue(kBoot, "Enable");
    w.registry.DeleteKey(kWSearch);
    w.processes.trimAnswer = B("DisableDeleteNotify = 0\r\n");
    // TRIM left off, the cache not enlarged, page file kept clear, no boot defrag: as found.
    w.files.Put(Utf8ToStr(kTuned), "00000000010001");
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Verify, kTuned)), ExitCode::Success);
    ExpectNothingWritten(w);
}

TEST(Verify, BadFilesHaveTheirCodesAndNothingIsRead) {
    struct Case {
        const char* what;
        std::function<void(Machine&)> arrange;
        ExitCode code;
    };
    const std::vector<Case> cases = {
        {"missing", [](Machine&) {}, ExitCode::FileUnreadable},
        {"a folder", [](Machine& w) { w.files.directories.insert(w.files.Full(Utf8ToStr(kTuned))); },
         ExitCode::FileUnreadable},
        {"damaged", [](Machine& w) { w.files.Put(Utf8ToStr(kTuned), "0110000000000x"); }, ExitCode::FileDamaged},
        {"empty", [](Machine& w) { w.files.Put(Utf8ToStr(kTuned), ""); }, ExitCode::FileDamaged},
        {"huge", [](Machine& w) { w.files.Put(Utf8ToStr(kTuned), kTunedContent + std::string(1 << 20, ' ')); },
         ExitCode::FileDamaged},
        {"another instance",
         [](Machine& w) {
             w.files.Put(Utf8ToStr(kTuned), kTunedContent);
             w.system.mutex = MutexOutcome::TimedOut;
         },
         ExitCode::AnotherInstance},
    };
    for (const Case& c : cases) {
        Machine w;
        c.arrange(w);
        w.ClearJournal();
        RecordingLog log;
        EXPECT_EQ(Silent(w, With(CommandLine::Mode::Verify, kTuned), &log), c.code) << c.what;
        ExpectNothingWritten(w);
        EXPECT_TRUE(w.Entries("query ").empty()) << c.what;
        EXPECT_FALSE(log.failures.empty()) << c.what;
    }
}

TEST(Restore, PutsBackWhatTheRecordHoldsThenFindsNothingToDo) {
    Machine w;
    w.ForgetOriginalValues();
    w.registry.DeleteValue(kMM, "LargeSystemCache");  // created by the first start
    w.registry.SetDword(kPower, "HibernateEnabled", 1);
    w.registry.SetDword(kFs, "DisableDeleteNotification", 1);
    w.files.Put(Utf8ToStr(kTuned), "11111111111111");
    ASSERT_EQ(Silent(w, With(CommandLine::Mode::Apply, kTuned)), ExitCode::RestartRequired);
    ASSERT_EQ(w.registry.Dword(kDefrag, "Start"), 4u) << "the tools did their part";
    w.ClearJournal();

    RecordingLog log;
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Restore), &log), ExitCode::RestartRequired);
    EXPECT_EQ(w.registry.Dword(kPrefetch, "EnableSuperfetch"), 3u);
    EXPECT_EQ(w.registry.Dword(kPrefetch, "EnablePrefetcher"), 3u);
    EXPECT_FALSE(w.registry.Has(kMM, "LargeSystemCache")) << "created by the program: removed";
    EXPECT_EQ(w.registry.String(kBoot, "Enable"), L"Y");
    EXPECT_EQ(w.registry.Dword(kRestorePolicy, "DisableSR"), 0u);
    EXPECT_EQ(w.registry.Dword(kSysMain, "Start"), 2u);
    EXPECT_EQ(w.processes.Commands(),
              (std::vector<std::string>{"/c powercfg /h on", "/c fsutil behavior set disabledeletenotify 1",
                                        "/c sc config SysMain start= auto", "/c sc config defragsvc start= demand",
                                        "/c sc config WSearch start= delayed-auto"}));
    EXPECT_TRUE(w.registry.Has(kOwn, "OriginalValues")) << "the record is kept";
    EXPECT_TRUE(w.Entries("query ").empty()) << "no state reading";
    EXPECT_TRUE(log.failures.empty());

    w.ClearJournal();
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Restore)), ExitCode::Success);
    EXPECT_TRUE(w.Entries("reg ").empty() && w.Entries("cmd ").empty());
}

// /restore with names: those options alone go back, the log names them, and the codes are /restore's.
TEST(Restore, NamedOptionsAloneGoBackUnderTheSameCodes) {
    Machine w;
    w.files.Put(Utf8ToStr(kTuned), "11111111111111");
    ASSERT_EQ(Silent(w, With(CommandLine::Mode::Apply, kTuned)), ExitCode::RestartRequired);
    w.ClearJournal();
    CommandLine named = With(CommandLine::Mode::Restore);
    named.restoreNamed = true;
    named.restoreOptions.Add(Option::Superfetch);
    named.restoreOptions.Add(Option::Indexing);
    RecordingLog log;
    EXPECT_EQ(Silent(w, named, &log), ExitCode::RestartRequired);
    std::vector<std::string> written;
    for (const std::string& e : w.Entries("reg ")) written.push_back(e.substr(0, e.find(" = ")));
    EXPECT_EQ(written,
              (std::vector<std::string>{"reg set " + kPrefetch + "\\EnableSuperfetch",
                                        "reg set " + kWSearch + "\\Start", "reg set " + kSysMain + "\\Start"}));
    EXPECT_EQ(w.processes.Commands(), (std::vector<std::string>{"/c sc config SysMain start= auto",
                                                                "/c sc config WSearch start= delayed-auto"}));
    EXPECT_TRUE(
        log.Has("Исходные настройки возвращены: «Отключить Superfetch», «Отключить систему индексирования "
                "Windows»."));
    EXPECT_TRUE(log.failures.empty());
    EXPECT_EQ(w.registry.Dword(kPrefetch, "EnablePrefetcher"), 0u) << "not named: stays tuned";

    RecordingLog again;
    EXPECT_EQ(Silent(w, named, &again), ExitCode::Success);
    EXPECT_TRUE(
        again.Has("«Отключить Superfetch», «Отключить систему индексирования Windows»: всё уже как в записи "
                  "исходных настроек."));
    w.registry.SetRaw(kOwn, "OriginalValues", kRegBinary, B("junk"));
    RecordingLog damaged;
    EXPECT_EQ(Silent(w, named, &damaged), ExitCode::Failed);
    EXPECT_EQ(damaged.failures.size(), 1u);
}

// /restore makes the restore script this PC's again, as every start that writes: a service removed
// since is left out of it, which importing the old file would have created again.
TEST(Restore, WritesTheRestoreScriptAgainWithoutAKeyGoneSince) {
    Machine w;
    w.files.Put(Utf8ToStr(kTuned), "11111111111111");
    ASSERT_EQ(Silent(w, With(CommandLine::Mode::Apply, kTuned)), ExitCode::RestartRequired);
    const Str script = RestoreFileName(L"DESKTOP-1");
    auto text = [&] {  // UTF-16 of ASCII: the low bytes
        std::string s = w.files.Content(script);
        s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
        return s;
    };
    ASSERT_NE(text().find("services\\WSearch]"), std::string::npos);
    w.registry.DeleteKey(kWSearch);  // uninstalled since
    RecordingLog log;
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Restore), &log), ExitCode::RestartRequired);
    EXPECT_EQ(text().find("WSearch"), std::string::npos);
    EXPECT_TRUE(w.files.protectedFiles.count(w.files.Full(script)));
    EXPECT_TRUE(log.Has("отличался и записан заново")) << "named in the log";

    // Gone meanwhile, it is made again; already as it should be, it is left alone.
    w.files.files.erase(w.files.Full(script));
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Restore)), ExitCode::Success);
    EXPECT_TRUE(w.files.Has(script));
    w.ClearJournal();
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Restore)), ExitCode::Success);
    EXPECT_TRUE(w.Entries("file write").empty());
}

// The log names a note of when Korvane wrote a value that is no time, and gives no time; with a
// damaged record, what Korvane never wrote is unknown in the log and the inventory.
TEST(Verify, LogsANoteOfWhenThatIsNoTimeAndWhatIsUnknown) {
    Machine w;
    w.files.Put(Utf8ToStr(kTuned), kTunedContent);
    ASSERT_EQ(Silent(w, With(CommandLine::Mode::Apply, kTuned)), ExitCode::RestartRequired);
    const std::string superfetch = Narrow(Str(keys::PrefetchParameters) + L"\\EnableSuperfetch");
    w.registry.SetString(kOwn + "\\WrittenAt", superfetch, L"yesterday");
    w.registry.DeleteValue(kOwn + "\\Written", Narrow(Str(keys::MemoryManagement) + L"\\DisablePagingExecutive"));
    w.registry.SetRaw(kOwn, "OriginalValues", kRegBinary, B("junk"));
    RecordingLog log;
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Verify, kTuned), &log), ExitCode::Success);
    EXPECT_TRUE(log.Has("«Отключить Superfetch»: время записи Korvane «yesterday» не является временем UTC"));
    EXPECT_TRUE(log.Has("«Отключить Superfetch»: как записала Korvane."));
    EXPECT_TRUE(log.Has("«Оставлять ядро системы в памяти»: кем задано, неизвестно"));

    ASSERT_EQ(Silent(w, With(CommandLine::Mode::Report, "C:\\Inventory\\pc.json")), ExitCode::Success);
    const std::string doc = w.files.Content(L"C:\\Inventory\\pc.json");
    EXPECT_NE(doc.find("\"superfetchOff\": \"korvane\""), std::string::npos) << doc;
    EXPECT_NE(doc.find("\"kernelInMemory\": \"unknown\""), std::string::npos) << doc;
    const std::string appliedAt = doc.substr(doc.find("\"appliedAt\""));
    EXPECT_EQ(appliedAt.substr(0, appliedAt.find('}')).find("superfetchOff"), std::string::npos) << doc;
    EXPECT_NE(appliedAt.find("\"prefetcherOff\": \"2026-12-16T09:00:00Z\""), std::string::npos) << doc;
}

TEST(Restore, WithoutAGenuineRecordChangesNothing) {
    for (bool damaged : {false, true}) {
        Machine w;
        w.ForgetOriginalValues();
        if (damaged) w.registry.SetString(kOwn, "OriginalValues", L"planted");
        w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
        w.ClearJournal();
        RecordingLog log;
        EXPECT_EQ(Silent(w, With(CommandLine::Mode::Restore), &log), ExitCode::Failed) << damaged;
        EXPECT_TRUE(w.Entries("reg ").empty() && w.Entries("cmd ").empty()) << damaged;
        EXPECT_EQ(log.failures.size(), 1u) << damaged;
        EXPECT_EQ(w.registry.Dword(kPrefetch, "EnableSuperfetch"), 0u);
    }
}

// Everything is done first; then each failure is named and the run fails.
TEST(FailuresReported, ACommandThatFailsFailsTheApply) {
    Machine w;
    w.files.Put(Utf8ToStr(kTuned), kTunedContent);
    w.processes.exitCodes = {{"powercfg", 5}};
    RecordingLog log;
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Apply, kTuned), &log), ExitCode::Failed);
    EXPECT_TRUE(log.Failed("Команда завершилась с кодом 5: \"C:\\Windows\\system32\\cmd.exe\" /d /c powercfg /h on"));
    EXPECT_TRUE(log.Has("Команда завершилась с кодом 0: \"C:\\Windows\\system32\\cmd.exe\" /d /c sc stop SysMain"));
    EXPECT_EQ(w.registry.Dword(kPrefetch, "EnableSuperfetch"), 0u) << "the rest was done";
}

TEST(FailuresReported, AnOptionNotInForceAfterTheApplyFailsIt) {
    Machine w;
    // fsutil here ends well but turns nothing on: the fresh reading after the apply finds TRIM off.
    w.processes.withoutEffect = {"fsutil"};
    w.files.Put(Utf8ToStr(kTuned), "11100000000001");
    RecordingLog log;
    EXPECT_EQ(Silent(w, With(CommandLine::Mode::Apply, kTuned), &log), ExitCode::Failed);
    EXPECT_TRUE(log.Failed("Не действует после применения: «Включить Trim»: нужно 1, сейчас 0."));
    EXPECT_EQ(log.failures.size(), 1u);
    EXPECT_EQ(w.Entries("query ").size(), 2u) << "the TRIM query once more";
}

TEST(EventSource, RegisteredOnceWithTheSystemsMessageFileAndNothingElse) {
    Journal j;
    FakeRegistry r(j);
    EXPECT_TRUE(RegisterEventLogSource(r));
    const std::string key = "HKLM\\" + Narrow(kEventSourceKey);
    EXPECT_EQ(r.String(key, "EventMessageFile"), L"%SystemRoot%\\System32\\EventCreate.exe");
    EXPECT_EQ(r.Get(key, "EventMessageFile")->type, kRegExpandSz);
    EXPECT_EQ(r.Dword(key, "TypesSupported"), 7u);
    j.clear();
    EXPECT_FALSE(RegisterEventLogSource(r));
    EXPECT_TRUE(j.empty());

    Journal other;
    FakeRegistry someoneElses(other);
    someoneElses.SetString(key, "EventMessageFile", L"C:\\theirs.dll");
    other.clear();
    EXPECT_FALSE(RegisterEventLogSource(someoneElses));
    EXPECT_EQ(someoneElses.String(key, "EventMessageFile"), L"C:\\theirs.dll");
    EXPECT_TRUE(other.empty());
}

}  // namespace
}  // namespace korvane::test
