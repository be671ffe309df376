// /save and /apply without a window: the same start-up, save, load, apply and exit as the window,
// with the outcome as the exit code and every step in the log.
#include <gtest/gtest.h>

#include "recording_log.h"

namespace korvane::test {
namespace {

CommandLine Save(const std::string& file) { return {CommandLine::Mode::Save, Utf8ToStr(file), L"", L""}; }
CommandLine Apply(const std::string& file) { return {CommandLine::Mode::Apply, Utf8ToStr(file), L"", L""}; }

TEST(SilentSave, WritesTheStateInTheSaveFormat) {
    Machine window;
    window.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    const Bytes content = window.Start().SnapshotFileContent();
    const std::string saved(content.begin(), content.end());

    Machine w;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, Save("C:\\Deploy\\reference.txt"), log), ExitCode::Success);
    EXPECT_EQ(w.files.Content(L"C:\\Deploy\\reference.txt"), saved);
    EXPECT_EQ(saved.substr(0, 14), "01000000000001");
    EXPECT_TRUE(log.Has("Состояние опций в системе: 01000000000001"));
    EXPECT_TRUE(log.failures.empty());
}

// The window's colour is none of the silent mode's business: a damaged "Color" stops nothing.
TEST(SilentSave, NeverReadsTheColourFile) {
    Machine w;
    w.files.Put(L"Color", "not a colour");
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, Save("C:\\Deploy\\reference.txt"), log), ExitCode::Success);
    EXPECT_EQ(w.files.Content(L"C:\\Deploy\\reference.txt").size(), 14u);
    for (const std::string& read : w.files.reads) EXPECT_EQ(read.find("color"), std::string::npos) << read;
    EXPECT_TRUE(log.failures.empty());
}

TEST(SilentApply, AppliesAsTheWindowDoesThenAgainChangesNothing) {
    Machine w;
    w.files.Put(L"C:\\Deploy\\tuned.txt", "01000000000000\r\n");  // Superfetch off, everything else on as found
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, Apply("C:\\Deploy\\tuned.txt"), log), ExitCode::RestartRequired);
    EXPECT_EQ(w.registry.Dword(kPrefetch, "EnableSuperfetch"), 0u);
    const auto commands = w.processes.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "/c sc config SysMain start= disabled"), commands.end());
    EXPECT_EQ(w.processes.waits, std::vector<unsigned>{kSilentCommandsWaitMs});
    EXPECT_TRUE(log.Has("EnableSuperfetch записан"));
    EXPECT_TRUE(log.Has("Команда: \"C:\\Windows\\system32\\cmd.exe\" /d /c sc config SysMain start= disabled"));

    // The same file on the tuned system: the same writes, nothing that needs a restart.
    w.ClearJournal();
    RecordingLog again;
    EXPECT_EQ(RunSilentOn(w, Apply("C:\\Deploy\\tuned.txt"), again), ExitCode::Success);
    EXPECT_FALSE(w.Entries(std::string("reg set ") + kPrefetch + "\\EnableSuperfetch").empty());
}

TEST(SilentApply, ClearedSuperfetchStartsSysMainAtTheExitSteps) {
    Machine w;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    w.files.Put(L"C:\\Deploy\\plain.txt", "00000000000000");
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, Apply("C:\\Deploy\\plain.txt"), log), ExitCode::RestartRequired);
    EXPECT_EQ(w.processes.Commands().back(), "/c sc start SysMain");
}

// Each failure ends with its own code, a clear line, and nothing applied.
TEST(SilentRun, EachFailureHasItsCodeAndAppliesNothing) {
    struct Case {
        const char* what;
        std::function<void(Machine&)> arrange;
        CommandLine command;
        ExitCode code;
    };
    const std::vector<Case> cases = {
        {"missing file", [](Machine&) {}, Apply("C:\\Deploy\\none.txt"), ExitCode::FileUnreadable},
        {"file is a folder", [](Machine& w) { w.files.directories.insert(w.files.Full(L"C:\\Deploy\\dir")); },
         Apply("C:\\Deploy\\dir"), ExitCode::FileUnreadable},
        {"unreadable file",
         [](Machine& w) {
             w.files.Put(L"C:\\Deploy\\locked.txt", "01000000000000");
             w.files.unreadable.insert(w.files.Full(L"C:\\Deploy\\locked.txt"));
         },
         Apply("C:\\Deploy\\locked.txt"), ExitCode::FileUnreadable},
        {"damaged file", [](Machine& w) { w.files.Put(L"C:\\Deploy\\bad.txt", "0100000000000"); },
         Apply("C:\\Deploy\\bad.txt"), ExitCode::FileDamaged},
        {"empty file", [](Machine& w) { w.files.Put(L"C:\\Deploy\\empty.txt", ""); }, Apply("C:\\Deploy\\empty.txt"),
         ExitCode::FileDamaged},
        {"huge file",
         [](Machine& w) { w.files.Put(L"C:\\Deploy\\huge.txt", "01000000000000" + std::string(1 << 20, ' ')); },
         Apply("C:\\Deploy\\huge.txt"), ExitCode::FileDamaged},
        {"another instance", [](Machine& w) { w.system.mutex = MutexOutcome::TimedOut; }, Save("C:\\Deploy\\s.txt"),
         ExitCode::AnotherInstance},
        {"Windows before 7", [](Machine& w) { w.registry.SetString(kCurrentVersion, "CurrentVersion", L"6.0"); },
         Apply("C:\\Deploy\\bad.txt"), ExitCode::UnsupportedPlatform},
        {"unwritable folder", [](Machine& w) { w.files.directories.insert(w.files.Full(L"C")); },
         Apply("C:\\Deploy\\bad.txt"), ExitCode::DirectoryNotWritable},
        {"registry error at start", [](Machine& w) { w.registry.SetString(kPrefetch, "EnableSuperfetch", L"3"); },
         Apply("C:\\Deploy\\bad.txt"), ExitCode::Failed},
        {"save into a missing folder", [](Machine& w) { w.files.readOnly.insert(w.files.Full(L"C:\\Nowhere\\s.txt")); },
         Save("C:\\Nowhere\\s.txt"), ExitCode::FileUnreadable},
    };
    for (const Case& c : cases) {
        Machine w;
        c.arrange(w);
        RecordingLog log;
        EXPECT_EQ(RunSilentOn(w, c.command, log), c.code) << c.what;
        EXPECT_FALSE(log.failures.empty()) << c.what;
        const auto commands = w.processes.Commands();
        for (const auto& cmd : commands) EXPECT_EQ(cmd.find("powercfg"), std::string::npos) << c.what << ": " << cmd;
    }
}

// A device or volume named as FILE is refused before anything is opened: nothing blocks on a port.
TEST(SilentRun, DevicesAndVolumesAreNoFiles) {
    for (const char* file : {"\\\\.\\COM1", "\\\\?\\GLOBALROOT\\Device\\Serial0",
                             "\\\\?\\Volume{9b8d0c5a-0000-0000-0000-100000000000}\\office.save"}) {
        for (const CommandLine& command : {Apply(file), Save(file)}) {
            SCOPED_TRACE(file);
            Machine w;
            w.files.Put(Utf8ToStr(file), "01000000000000");  // as if the system answered for it
            RecordingLog log;
            EXPECT_EQ(RunSilentOn(w, command, log), ExitCode::FileUnreadable);
            for (const std::string& read : w.files.reads) EXPECT_NE(read, w.files.Full(Utf8ToStr(file)));
            EXPECT_TRUE(w.Entries("file write " + w.files.Full(Utf8ToStr(file))).empty());
            ASSERT_EQ(log.failures.size(), 1u);
            EXPECT_EQ(log.failures[0], "Файл \"" + std::string(file) +
                                           "\": путь к устройству или тому не принимается, только к файлу на диске.");
        }
    }
}

TEST(SilentApply, CommandsThatDoNotEndAreAFailure) {
    Machine w;
    w.files.Put(L"C:\\Deploy\\tuned.txt", "01000000000000");
    w.processes.hang = true;
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, Apply("C:\\Deploy\\tuned.txt"), log), ExitCode::Failed);
    ASSERT_EQ(log.failures.size(), 1u);
    EXPECT_NE(log.failures[0].find("2 минуты"), std::string::npos);
}

// The first silent run on a machine keeps the original values, as a start with the window does.
TEST(SilentRun, TakesTheOriginalValuesOnTheFirstRun) {
    Machine w;
    w.ForgetOriginalValues();
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, Save("C:\\Deploy\\s.txt"), log), ExitCode::Success);
    EXPECT_TRUE(w.registry.Has(kOwn, "OriginalValues"));
    EXPECT_TRUE(w.files.Has(RestoreFileName(L"DESKTOP-1")));
    EXPECT_TRUE(log.Has("Исходные значения сохранены"));
}

// A planted script that cannot be replaced is named as a failure, also when it came first; the
// action still runs, its exit code its own: the record, not the file, is the way back.
TEST(SilentRun, ARestoreScriptThatCannotBeMadeThisPcsIsAFailureLineNotAFailedRun) {
    const Str name = RestoreFileName(L"DESKTOP-1");
    for (bool firstRun : {false, true}) {
        SCOPED_TRACE(firstRun ? "first run" : "record kept earlier");
        Machine w;
        if (firstRun) w.ForgetOriginalValues();
        w.files.Put(name, "planted");
        w.files.readOnly.insert(w.files.Full(name));
        RecordingLog log;
        EXPECT_EQ(RunSilentOn(w, Save("C:\\Deploy\\s.txt"), log), ExitCode::Success);
        ASSERT_EQ(log.failures.size(), 1u);
        EXPECT_NE(log.failures[0].find("Файл \"" + Narrow(name) + "\" в рабочей папке не удалось записать"),
                  std::string::npos);
        EXPECT_TRUE(log.Failed("Не используйте его"));
        EXPECT_TRUE(log.Failed("Access is denied"));
        EXPECT_EQ(w.files.Content(name), "planted");
        EXPECT_EQ(w.files.Content(L"C:\\Deploy\\s.txt").size(), 14u);
    }
}

// Without a usable record no script can be written: a file already under its name is named as
// nobody's way back, and left as it is.
TEST(SilentRun, AFileUnderTheScriptsNameIsNamedWhenNoRecordCanBeKept) {
    const Str name = RestoreFileName(L"DESKTOP-1");
    for (bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "a file under the name" : "no file");
        Machine w;
        w.registry.SetString(kOwn, "OriginalValues", L"planted");
        if (planted)
            w.files.Put(name, "planted");
        else
            w.files.files.erase(w.files.Full(name));
        RecordingLog log;
        EXPECT_EQ(RunSilentOn(w, Save("C:\\Deploy\\s.txt"), log), ExitCode::Success);
        EXPECT_EQ(log.Failed("Не используйте его"), planted);
        EXPECT_EQ(log.Failed("записи исходных настроек нет или она повреждена"), planted);
        if (planted) EXPECT_EQ(w.files.Content(name), "planted");
    }
}

}  // namespace
}  // namespace korvane::test
