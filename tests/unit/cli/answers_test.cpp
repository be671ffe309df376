// An exit code an administrator can believe: each command's answer judged as the tool means it,
// no change without a way back, and a way back that never creates a key.
#include <gtest/gtest.h>

#include "recording_log.h"

namespace korvane::test {
namespace {

CommandLine With(CommandLine::Mode mode, const char* file = "") { return {mode, Utf8ToStr(file), L"", L""}; }

const char* const kFile = "C:\\Deploy\\tuned.txt";
// Superfetch, Prefetcher, hibernation and the defragmentation service off.
const char* const kTuning = "01100000001010";
const std::string kCmd = "\"C:\\Windows\\system32\\cmd.exe\" /d ";

// sc answers 1062 to a stop of a stopped service and 1056 to a start of a running one: the
// service is as asked. Nothing else but 0 is success, whatever the command.
TEST(CommandAnswers, EachIsJudgedAsTheToolMeansIt) {
    struct Case {
        const char* command;  // as the machine's commands contain it
        std::uint32_t code;
        bool success;
        const char* file = kTuning;
        bool superfetchOff = false;  // then a cleared Superfetch starts SysMain at the exit steps
    };
    const std::vector<Case> cases = {
        {"sc stop SysMain", 1062, true},
        {"sc stop defragsvc", 1062, true},
        {"sc start SysMain", 1056, true, "00000000000000", true},
        {"sc stop SysMain", 1056, false},
        {"sc start SysMain", 1062, false, "00000000000000", true},
        {"sc config SysMain", 1062, false},
        {"sc config defragsvc", 1060, false},
        {"sc stop defragsvc", 1060, false},
        {"powercfg /h off", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.code));
        Machine w;
        if (c.superfetchOff) w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
        w.files.Put(Utf8ToStr(kFile), c.file);
        w.processes.exitCodes = {{c.command, c.code}};
        RecordingLog log;
        const ExitCode code = RunSilentOn(w, With(CommandLine::Mode::Apply, kFile), log);
        const std::string line = "Команда завершилась с кодом " + std::to_string(c.code);
        if (c.success) {
            EXPECT_EQ(code, ExitCode::RestartRequired);
            EXPECT_TRUE(log.failures.empty()) << log.failures.front();
            EXPECT_TRUE(log.Has(line + " (служба уже в нужном состоянии): " + kCmd + "/c " + c.command));
        } else {
            EXPECT_EQ(code, ExitCode::Failed);
            ASSERT_EQ(log.failures.size(), 1u);
            EXPECT_EQ(log.failures[0].rfind(line + ": " + kCmd + "/c " + c.command, 0), 0u) << log.failures[0];
            EXPECT_EQ(w.registry.Dword(kPrefetch, "EnablePrefetcher"), c.superfetchOff ? 3u : 0u) << "the rest done";
        }
    }
}

// A command that could not start, or whose end cannot be read, did not do what was asked.
TEST(CommandAnswers, NotStartedOrEndUnknownIsAFailureAndTheRestIsDone) {
    for (bool started : {false, true}) {
        SCOPED_TRACE(started ? "end unknown" : "not started");
        Machine w;
        w.files.Put(Utf8ToStr(kFile), kTuning);
        (started ? w.processes.endUnknown : w.processes.cannotStart) = {"sc stop SysMain"};
        RecordingLog log;
        EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Apply, kFile), log), ExitCode::Failed);
        ASSERT_EQ(log.failures.size(), 1u);
        EXPECT_EQ(log.failures[0],
                  (started ? "Код завершения команды неизвестен: " : "Команда не запущена (ошибка 2): ") + kCmd +
                      "/c sc stop SysMain");
        EXPECT_EQ(w.registry.Dword(kPrefetch, "EnablePrefetcher"), 0u);
        EXPECT_FALSE(w.Entries("cmd /c sc config defragsvc start= disabled").empty());
    }
}

// /restore follows the same rule: a failed command fails it, after the rest is put back.
TEST(CommandAnswers, RestoreFailsWhenACommandFails) {
    struct Case {
        const char* what;
        std::function<void(FakeProcesses&)> arrange;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"sc config failed",
         [](FakeProcesses& p) {
             p.exitCodes = {{"sc config defragsvc", 5}};
         },
         "Команда завершилась с кодом 5: " + kCmd + "/c sc config defragsvc start= demand"},
        {"cmd.exe missing", [](FakeProcesses& p) { p.cannotStart = {"powercfg"}; },
         "Команда не запущена (ошибка 2): " + kCmd + "/c powercfg /h on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine w;
        w.registry.SetDword(kPower, "HibernateEnabled", 1);
        w.ForgetOriginalValues();
        w.files.Put(Utf8ToStr(kFile), kTuning);
        RecordingLog applied;
        ASSERT_EQ(RunSilentOn(w, With(CommandLine::Mode::Apply, kFile), applied), ExitCode::RestartRequired);
        c.arrange(w.processes);
        RecordingLog log;
        EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Restore), log), ExitCode::Failed);
        EXPECT_EQ(log.failures, std::vector<std::string>{c.failure});
        EXPECT_EQ(w.registry.Dword(kPrefetch, "EnableSuperfetch"), 3u) << "the rest was put back";
    }
}

// ---- no change without a way back

struct Broken {
    const char* what;
    std::function<void(Machine&)> arrange;
    std::string says;  // part of the failure line: what the administrator can do
};

std::vector<Broken> BrokenRecords() {
    return {
        {"damaged", [](Machine& w) { w.registry.SetString(kOwn, "OriginalValues", L"planted"); },
         "удалите это значение"},
        {"a key that does not open", [](Machine& w) { w.registry.refuseOpens.insert(kOwn); }, "не читается"},
        {"not stored on the first start",
         [](Machine& w) {
             w.ForgetOriginalValues();
             w.registry.refuseWrites.insert(kOwn + "\\OriginalValues");
         },
         "может писать в этот раздел"},
    };
}

TEST(WayBack, ApplyRefusesWithoutARecordBeforeWritingOrStartingAnything) {
    for (const Broken& b : BrokenRecords()) {
        SCOPED_TRACE(b.what);
        Machine w;
        w.files.Put(Utf8ToStr(kFile), kTuning);
        b.arrange(w);
        w.ClearJournal();
        RecordingLog log;
        EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Apply, kFile), log), ExitCode::Failed);
        // The working folder's probe, the instance mutex, and the program's own key tried: nothing else.
        for (const std::string& e : w.journal)
            EXPECT_TRUE(e.rfind("file create ", 0) == 0 || e.rfind("file delete ", 0) == 0 ||
                        e.rfind("mutex ", 0) == 0 || e == "reg create " + kOwn)
                << e;
        // The refusal last; before it at most the line that the script already there is nobody's way back.
        ASSERT_FALSE(log.failures.empty());
        ASSERT_LE(log.failures.size(), 2u);
        if (log.failures.size() == 2) EXPECT_NE(log.failures[0].find("Не используйте его"), std::string::npos);
        EXPECT_NE(log.failures.back().find(b.says), std::string::npos) << log.failures.back();
        EXPECT_NE(log.failures.back().find("ничего не изменено"), std::string::npos);
    }
}

// /save changes nothing the record would have to give back: it goes on.
TEST(WayBack, SaveGoesOnWithADamagedRecord) {
    Machine w;
    w.registry.SetString(kOwn, "OriginalValues", L"planted");
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Save, kFile), log), ExitCode::Success);
    EXPECT_EQ(w.registry.String(kOwn, "OriginalValues"), L"planted");
}

TEST(WayBack, RestoreTellsNoRecordFromADamagedOne) {
    Machine none;
    none.ForgetOriginalValues();
    RecordingLog noneLog;
    EXPECT_EQ(RunSilentOn(none, With(CommandLine::Mode::Restore), noneLog), ExitCode::Failed);
    EXPECT_EQ(noneLog.failures,
              std::vector<std::string>{"Записи исходных настроек нет: возвращать нечего, ничего не изменено."});

    Machine damaged;
    damaged.registry.SetString(kOwn, "OriginalValues", L"planted");
    RecordingLog damagedLog;
    EXPECT_EQ(RunSilentOn(damaged, With(CommandLine::Mode::Restore), damagedLog), ExitCode::Failed);
    ASSERT_EQ(damagedLog.failures.size(), 1u);
    EXPECT_EQ(damagedLog.failures[0].rfind("Запись исходных настроек (HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane, значение "
                                           "OriginalValues) не читается или повреждена: возвращать не из чего",
                                           0),
              0u)
        << damagedLog.failures[0];
}

// ---- the way back never creates a key

TEST(WayBack, RestoreLeavesAServiceRemovedSinceRemoved) {
    Machine w;
    w.ForgetOriginalValues();
    w.files.Put(Utf8ToStr(kFile), "01111111111111");
    RecordingLog applied;
    ASSERT_EQ(RunSilentOn(w, With(CommandLine::Mode::Apply, kFile), applied), ExitCode::RestartRequired);
    w.registry.DeleteKey(kWSearch);  // Windows Search uninstalled
    w.ClearJournal();
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Restore), log), ExitCode::RestartRequired);
    EXPECT_FALSE(w.registry.HasKey(kWSearch));
    EXPECT_TRUE(w.Entries("reg create ").empty());
    for (const std::string& c : w.processes.Commands()) EXPECT_EQ(c.find("WSearch"), std::string::npos) << c;
    EXPECT_TRUE(
        log.Has("Раздела HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\services\\WSearch сейчас нет: он не "
                "создаётся, его значения не возвращаются."));
    EXPECT_EQ(w.registry.Dword(kDefrag, "Start"), 3u) << "the rest is put back";
    EXPECT_TRUE(log.failures.empty());
}

// A value of the recorded bytes but another type is not as recorded.
TEST(WayBack, RestoreComparesTheTypeAsWellAsTheBytes) {
    Machine w;
    w.registry.SetRaw(kSysMain, "Start", kRegBinary, Bytes{2, 0, 0, 0});
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Restore), log), ExitCode::RestartRequired);
    EXPECT_EQ(w.registry.Dword(kSysMain, "Start"), 2u);
    EXPECT_EQ(w.processes.Commands(), std::vector<std::string>{"/c sc config SysMain start= auto"});
}

// A desktop reference on a server: system protection is neither written nor judged there, also by
// the fresh reading after the apply.
TEST(Server, ADesktopReferenceAppliesAndVerifies) {
    Machine w;
    w.registry.SetString(kCurrentVersion, "InstallationType", L"Server");
    w.files.Put(Utf8ToStr(kFile), "01100000000101");  // system protection off, as on a desktop
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Apply, kFile), log), ExitCode::RestartRequired);
    EXPECT_TRUE(log.failures.empty()) << log.failures.front();
    EXPECT_EQ(w.registry.Dword(kRestorePolicy, "DisableSR"), 0u);
    RecordingLog verify;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Verify, kFile), verify), ExitCode::Success);
}

}  // namespace
}  // namespace korvane::test
