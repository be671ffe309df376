// The silent mode looks at the system drive: /apply stops on a hard disk unless told otherwise,
// /verify and /save log the facts, /report writes the inventory document and changes nothing.
#include <gtest/gtest.h>

#include "json/json_writer.h"
#include "report/report.h"
#include "json_lookup.h"
#include "keys.h"
#include "recording_log.h"

namespace korvane::test {
namespace {

CommandLine With(CommandLine::Mode mode, const char* file, bool anyDrive = false) {
    return {mode, Utf8ToStr(file), L"", L"", anyDrive};
}

const char* const kTuned = "C:\\Deploy\\tuned.txt";

std::vector<std::string> Writes(const Machine& w) {
    std::vector<std::string> out;
    for (const std::string& e : w.journal)
        if (e.rfind("query ", 0) != 0 && e.rfind("mutex ", 0) != 0) out.push_back(e);
    return out;
}

TEST(SilentDrive, ApplyOnAHardDiskChangesNothingWithoutAnyDrive) {
    Machine w;
    w.ForgetOriginalValues();
    w.drives.HardDisk();
    w.files.Put(Utf8ToStr(kTuned), "11111111111111");
    w.ClearJournal();
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Apply, kTuned), log), ExitCode::Failed);
    EXPECT_TRUE(
        log.Failed("Системный том C: на диске 0 (WDC WD10EZEX-08WN4A0, SATA) — жёстком диске: настройки "
                   "для SSD его замедлят. Ничего не изменено; чтобы применить их всё же, добавьте /anydrive."));
    // Only the gates' probe of the working folder: not even the record or the restore script.
    EXPECT_EQ(Writes(w), (std::vector<std::string>{"file create c:\\users\\me\\downloads\\c",
                                                   "file delete c:\\users\\me\\downloads\\c"}));
    EXPECT_FALSE(w.registry.HasKey(kOwn));

    RecordingLog anyway;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Apply, kTuned, true), anyway), ExitCode::RestartRequired);
    EXPECT_TRUE(anyway.Has("— жёстком диске; применяется, как велит /anydrive."));
    EXPECT_EQ(w.registry.Dword(kPrefetch, "EnableSuperfetch"), 0u);
    EXPECT_TRUE(anyway.failures.empty());
}

TEST(SilentDrive, ApplyGoesOnWhereTheDriveIsAnSsdOrUnknown) {
    struct Case {
        const char* what;
        std::function<void(FakeDrives&)> drive;
        bool unknownLogged;
    };
    const std::vector<Case> cases = {
        {"nothing answers", [](FakeDrives&) {}, true},
        {"the seek penalty query fails",
         [](FakeDrives& d) {
             d.HardDisk(), d.disks.erase({0, DriveApi::Query::SeekPenalty});
         },
         true},
        {"NVMe", [](FakeDrives& d) { d.NvmeSsd(); }, false},
        {"SATA SSD", [](FakeDrives& d) { d.SataSsd(); }, false},
    };
    for (const Case& c : cases) {
        Machine w;
        c.drive(w.drives);
        w.files.Put(Utf8ToStr(kTuned), "11111111111111");
        RecordingLog log;
        EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Apply, kTuned), log), ExitCode::RestartRequired) << c.what;
        EXPECT_EQ(log.Has("Тип системного накопителя неизвестен: применяется без проверки."), c.unknownLogged)
            << c.what;
        EXPECT_EQ(w.registry.Dword(kPrefetch, "EnablePrefetcher"), 0u) << c.what;
    }
}

// A query that never returns holds nothing up: /apply waits for the facts at most the deadline,
// the query is cancelled, and what did not answer is unknown (here the drive's type, so it applies).
TEST(SilentDrive, ApplyGoesOnPastTheDeadlineOfAQueryThatNeverReturns) {
    Machine w;
    w.drives.HardDisk();
    w.drives.hang = {"disk 0 1"};  // the seek penalty: hard disk or not
    w.files.Put(Utf8ToStr(kTuned), "11111111111111");
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Apply, kTuned), log), ExitCode::RestartRequired);
    EXPECT_EQ(w.drives.cancelled, 1);
    EXPECT_EQ(w.drives.deadlines, std::vector<unsigned>{10000});
    EXPECT_TRUE(log.Has("Тип системного накопителя неизвестен: применяется без проверки."));
    EXPECT_TRUE(log.Has("Накопитель: Тип: неизвестно (нет ответа за 10 с)."));
    EXPECT_TRUE(log.Has("Накопитель: Оптимизация дисков Windows по расписанию: неизвестно (нет ответа за 10 с)."));
    EXPECT_EQ(w.registry.Dword(kPrefetch, "EnablePrefetcher"), 0u);
}

TEST(SilentDrive, VerifyAndSaveLogTheFacts) {
    for (CommandLine::Mode mode : {CommandLine::Mode::Verify, CommandLine::Mode::Save}) {
        Machine w;
        w.drives.SataSsd(false);
        w.files.Put(Utf8ToStr(kTuned), "00000000000001");
        RecordingLog log;
        RunSilentOn(w, With(mode, kTuned), log);
        EXPECT_TRUE(log.Has("Накопитель: Диск 0: KINGSTON SA400S37240G, прошивка S1Z40102, шина SATA."));
        EXPECT_TRUE(log.Has("Накопитель: TRIM: выключен в Windows, накопитель его не поддерживает."));
        EXPECT_TRUE(log.Has("Накопитель: Раздел выровнен (смещение 1 МБ)."));
        EXPECT_TRUE(
            log.Has("Накопитель: Оптимизация дисков Windows по расписанию: выполняется: задача "
                    "ScheduledDefrag включена, служба defragsvc не отключена."));
        EXPECT_TRUE(log.failures.empty());
    }
}

TEST(Report, WritesTheDocumentAndNothingElse) {
    Machine w;
    w.drives.NvmeSsd();
    w.registry.SetString(kCurrentVersion, "CurrentBuildNumber", L"19045");
    w.registry.SetString(kCurrentVersion, "ProductName", L"Windows 10 Pro");
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    w.files.cannotCreateInCurrentDir = true;  // no probe of the working folder
    w.ClearJournal();
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Report, "C:\\Inventory\\pc.json"), log), ExitCode::Success);
    EXPECT_EQ(Writes(w), std::vector<std::string>{"file write c:\\inventory\\pc.json"});
    EXPECT_TRUE(log.Has("Отчёт записан в файл \"C:\\Inventory\\pc.json\"."));
    const std::string doc = w.files.Content(L"C:\\Inventory\\pc.json");
    ASSERT_FALSE(doc.empty());
    EXPECT_EQ(doc[0], '{');  // no byte-order mark
    for (const char* part :
         {"\"computer\": \"DESKTOP-1\"", "\"version\": \"6.3\"", "\"build\": \"19045\"",
          "\"productName\": \"Windows 10 Pro\"", "\"installationType\": \"Client\"", "\"kind\": \"ssd\"",
          "\"allNvme\": true", "\"bus\": \"nvme\"", "\"model\": \"Samsung SSD 980 1TB\"", "\"firmware\": \"1B4QFXO7\"",
          "\"partitionOffset\": 1048576", "\"aligned\": true", "\"percentageUsed\": 3",
          "\"smartFailurePredicted\": null", "\"smartFailurePredicted\": \"у NVMe вместо этого журнал здоровья\"",
          "\"superfetchOff\": true", "\"prefetcherOff\": false", "\"recorded\": true",
          "\"capturedAt\": \"2026-12-01 09:00:00\""})
        EXPECT_NE(doc.find(part), std::string::npos) << part;
    // The options in their order, each once; then who set each.
    const std::size_t from = doc.find("\"options\": {"), to = doc.find('}', from);
    ASSERT_NE(to, std::string::npos);
    const std::string options = doc.substr(from, to - from);
    std::size_t at = 0;
    for (int i = 0; i < kOptionCount; ++i) {
        const std::string key = "\"" + Narrow(OptionPropertyName(static_cast<Option>(i))) + "\": ";
        const std::size_t found = options.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        EXPECT_EQ(options.find(key, found + 1), std::string::npos) << key;
        at = found;
    }
    EXPECT_NE(doc.find("\"sources\": {\n    \"trim\": \"windows\""), std::string::npos) << doc;
    EXPECT_NE(doc.find("\"appliedAt\": {}"), std::string::npos) << doc;
}

// What is not fsutil's answer line says nothing of TRIM: unknown, never off, and the log quotes it.
TEST(Report, ATrimQueryWithoutItsAnswerLineIsUnknown) {
    const struct {
        std::optional<Bytes> answer;
        const char* logged;
    } cases[] = {
        {B("The FSUTIL utility requires that you have administrative privileges.\r\n"),
         "Ответ: «The FSUTIL utility requires that you have administrative privileges.»"},
        {B("---- BEHAVIOR Commands Supported ----\r\n"), "Ответ: «---- BEHAVIOR Commands Supported ----»"},
        {std::nullopt, "fsutil не ответил о TRIM: TRIM в Windows неизвестен"},
    };
    for (const auto& c : cases) {
        Machine w;
        w.drives.SataSsd();
        w.processes.trimAnswer = c.answer;
        RecordingLog log;
        EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Report, "C:\\Inventory\\pc.json"), log), ExitCode::Success);
        const std::string doc = w.files.Content(L"C:\\Inventory\\pc.json");
        EXPECT_NE(doc.find("\"trimInWindows\": null"), std::string::npos) << c.logged;
        EXPECT_NE(doc.find("\"trim\": false"), std::string::npos) << c.logged;  // the box's rule: off
        EXPECT_TRUE(log.Has(c.logged)) << c.logged;
        EXPECT_TRUE(log.Has("Накопитель: TRIM: в Windows неизвестно")) << c.logged;
    }
}

TEST(Report, AMachineNeverTunedAndAnUnwritableFile) {
    Machine w;
    w.ForgetOriginalValues();
    w.files.readOnly.insert(w.files.Full(L"C:\\Inventory\\pc.json"));
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Report, "C:\\Inventory\\pc.json"), log), ExitCode::FileUnreadable);
    EXPECT_TRUE(log.Failed("Не удалось записать файл \"C:\\Inventory\\pc.json\""));

    RecordingLog again;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Report, "C:\\Inventory\\new.json"), again), ExitCode::Success);
    const std::string doc = w.files.Content(L"C:\\Inventory\\new.json");
    EXPECT_NE(doc.find("\"recorded\": false"), std::string::npos);
    EXPECT_NE(doc.find("\"capturedAt\": null"), std::string::npos);
    EXPECT_NE(doc.find("\"kind\": \"unknown\""), std::string::npos);
    EXPECT_NE(doc.find("\"disks\": []"), std::string::npos);
    EXPECT_FALSE(w.registry.HasKey(kOwn));

    RecordingLog device;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Report, "\\\\.\\COM1"), device), ExitCode::FileUnreadable);
}

// What nothing answered is null with its reason under "unknown", never a guess; a damaged record
// is one that is there. The log says the same.
TEST(Report, WhatIsNotKnownIsNullWithItsReasonAndADamagedRecordIsThere) {
    Machine w;
    w.processes.trimAnswer = std::nullopt;             // fsutil does not start
    w.drives.partition = answers::Partition(1048576);  // the volume answers, no disk of it does
    w.registry.SetRaw(kOwn, "OriginalValues", kRegBinary, B("junk"));
    RecordingLog log;
    EXPECT_EQ(RunSilentOn(w, With(CommandLine::Mode::Report, "C:\\Inventory\\pc.json"), log), ExitCode::Success);
    std::string error;
    const std::optional<JsonValue> doc = ParseJson(w.files.Content(L"C:\\Inventory\\pc.json"), &error);
    ASSERT_TRUE(doc) << error;
    const JsonValue& drive = At(*doc, "systemDrive");
    EXPECT_EQ(At(drive, "trimInWindows").kind, JsonValue::Kind::Null);
    EXPECT_EQ(At(drive, "partitionOffset").text, "1048576");
    EXPECT_EQ(At(drive, "aligned").kind, JsonValue::Kind::Null);
    EXPECT_EQ(At(drive, "unknown", "aligned").text, "размер физического сектора неизвестен");
    EXPECT_EQ(At(drive, "disks").kind, JsonValue::Kind::Array);
    EXPECT_TRUE(At(drive, "disks").items.empty());
    EXPECT_EQ(At(drive, "unknown", "disks").text, "Windows или драйвер не отвечает на этот запрос (код 1)");
    const JsonValue& record = At(*doc, "originalValues");
    EXPECT_EQ(At(record, "recorded").kind, JsonValue::Kind::Boolean);
    EXPECT_TRUE(At(record, "recorded").boolean);
    EXPECT_TRUE(At(record, "damaged").boolean);
    EXPECT_EQ(At(record, "capturedAt").kind, JsonValue::Kind::Null);
    EXPECT_TRUE(log.Has("Накопитель: TRIM: в Windows неизвестно, поддержка накопителем неизвестна."));
    EXPECT_TRUE(
        log.Has("Накопитель: Выравнивание раздела (смещение 1 МБ): неизвестно (размер физического сектора "
                "неизвестен)."));
    EXPECT_FALSE(log.Has("Раздел выровнен"));
}

// Windows as it names itself: ProductName says "Windows 10" on Windows 11, its DisplayVersion where
// the registry has one; the time with its offset, so that a fleet's documents compare.
TEST(Report, NamesWindowsAsWindowsDoesWithTheTimesOffset) {
    struct Case {
        const wchar_t* build;
        const wchar_t* product;
        const wchar_t* displayVersion;  // null: not in the registry
        const char* name;
    };
    for (const Case& c : {
             Case{L"22000", L"Windows 10 Pro", L"21H2", "Windows 11 Pro"},
             Case{L"26100", L"Windows 10 Enterprise LTSC", L"24H2", "Windows 11 Enterprise LTSC"},
             Case{L"19045", L"Windows 10 Pro", L"22H2", "Windows 10 Pro"},
             Case{L"21999", L"Windows 10 Home", nullptr, "Windows 10 Home"},
             Case{L"20348", L"Windows Server 2022 Datacenter", L"21H2", "Windows Server 2022 Datacenter"},
             Case{L"26100", L"Windows Server 2025 Standard", L"24H2", "Windows Server 2025 Standard"},
             Case{L"9600", L"Windows 8.1 Pro", nullptr, "Windows 8.1 Pro"},
         }) {
        Machine w;
        w.registry.SetString(kCurrentVersion, "CurrentBuildNumber", c.build);
        w.registry.SetString(kCurrentVersion, "ProductName", c.product);
        if (c.displayVersion) w.registry.SetString(kCurrentVersion, "DisplayVersion", c.displayVersion);
        RecordingLog log;
        ASSERT_EQ(RunSilentOn(w, With(CommandLine::Mode::Report, "C:\\Inventory\\pc.json"), log), ExitCode::Success);
        std::string error;
        const std::optional<JsonValue> doc = ParseJson(w.files.Content(L"C:\\Inventory\\pc.json"), &error);
        ASSERT_TRUE(doc) << error;
        const JsonValue& windows = At(*doc, "windows");
        std::vector<std::string> keys;
        for (const auto& m : windows.members) keys.push_back(m.first);
        EXPECT_EQ(keys, (std::vector<std::string>{"version", "build", "name", "productName", "displayVersion",
                                                  "installationType"}));
        EXPECT_EQ(At(windows, "name").text, c.name) << c.name;
        EXPECT_EQ(At(windows, "productName").text, Narrow(c.product)) << "the registry's text kept";
        if (c.displayVersion)
            EXPECT_EQ(At(windows, "displayVersion").text, Narrow(c.displayVersion));
        else
            EXPECT_EQ(At(windows, "displayVersion").kind, JsonValue::Kind::Null);
        EXPECT_EQ(At(*doc, "generatedAt").text, "2026-12-16T12:00:00+03:00");  // 09:00 UTC in Moscow
    }
    // No ProductName: no name; no time zone: UTC.
    EXPECT_EQ(WindowsName(std::nullopt, Str(L"22000")), std::nullopt);
    EXPECT_EQ(WindowsName(Str(L"Windows 10 Pro"), std::nullopt), Str(L"Windows 10 Pro"));
    Machine w;
    w.system.utcOffsetHours = std::nullopt;
    RecordingLog log;
    ASSERT_EQ(RunSilentOn(w, With(CommandLine::Mode::Report, "C:\\Inventory\\pc.json"), log), ExitCode::Success);
    EXPECT_NE(w.files.Content(L"C:\\Inventory\\pc.json").find("\"generatedAt\": \"2026-12-16T09:00:00Z\""),
              std::string::npos);
}

// The health log's warning by the name of each bit (the byte kept beside it, reserved bits and
// all), Windows' remaining life, and the scheduled optimisation in the dialog's three states.
TEST(Report, TheHealthLogsBitsAndTheScheduleByName) {
    Machine w;
    answers::Health h;
    h.warning = 0x02 | 0x10 | 0x40;
    h.used = 104;
    w.drives.NvmeSsd(h);
    w.registry.SetDword(kDefrag, "Start", 4);
    RecordingLog log;
    ASSERT_EQ(RunSilentOn(w, With(CommandLine::Mode::Report, "C:\\Inventory\\pc.json"), log), ExitCode::Success);
    std::string error;
    const std::optional<JsonValue> doc = ParseJson(w.files.Content(L"C:\\Inventory\\pc.json"), &error);
    ASSERT_TRUE(doc) << error;
    const JsonValue& drive = At(*doc, "systemDrive");
    const JsonValue& health = At(drive, "disks").items.at(0);
    const JsonValue& warning = At(health, "nvmeHealth", "criticalWarning");
    std::vector<std::pair<std::string, bool>> bits;
    for (const auto& [name, value] : warning.members) bits.emplace_back(name, value.boolean);
    EXPECT_EQ(bits, (std::vector<std::pair<std::string, bool>>{{"availableSpareBelowThreshold", false},
                                                               {"temperature", true},
                                                               {"reliabilityDegraded", false},
                                                               {"readOnly", false},
                                                               {"volatileMemoryBackupFailed", true},
                                                               {"persistentMemoryRegionReadOnly", false}}));
    EXPECT_EQ(At(health, "nvmeHealth", "criticalWarningValue").text, "82");
    EXPECT_EQ(At(health, "nvmeHealth", "percentageUsed").text, "104");
    EXPECT_EQ(At(health, "nvmeHealth", "remainingLifePercent").text, "0");
    EXPECT_FALSE(At(drive, "scheduledOptimisation").boolean);
    EXPECT_EQ(At(drive, "scheduledOptimisationState").text, "cannotRun");
    ASSERT_EQ(At(drive, "scheduledOptimisationBlockedBy").items.size(), 1u);
    EXPECT_EQ(At(drive, "scheduledOptimisationBlockedBy").items[0].text, "defragServiceDisabled");
    EXPECT_EQ(drive.Find("unknown")->Find("scheduledOptimisation"), nullptr);
    EXPECT_TRUE(
        log.Has("Накопитель: Оптимизация дисков Windows по расписанию: не может выполняться: служба "
                "defragsvc отключена."));

    // Windows 7: none on this Windows; a task that cannot be read: null, with its reason.
    struct Case {
        std::function<void(Machine&)> arrange;
        JsonValue::Kind runs;
        const char* state;
    };
    for (const Case& c : {Case{[](Machine& m) { m.registry.SetString(kCurrentVersion, "CurrentVersion", L"6.1"); },
                               JsonValue::Kind::Boolean, "notOnThisWindows"},
                          Case{[](Machine& m) { m.drives.scheduled = std::nullopt, m.drives.scheduledError = 5; },
                               JsonValue::Kind::Null, "unknown"},
                          Case{[](Machine&) {}, JsonValue::Kind::Boolean, "runs"}}) {
        Machine m;
        m.drives.SataSsd();
        c.arrange(m);
        RecordingLog l;
        ASSERT_EQ(RunSilentOn(m, With(CommandLine::Mode::Report, "C:\\Inventory\\pc.json"), l), ExitCode::Success);
        const std::optional<JsonValue> d = ParseJson(m.files.Content(L"C:\\Inventory\\pc.json"), &error);
        ASSERT_TRUE(d) << error;
        const JsonValue& sd = At(*d, "systemDrive");
        EXPECT_EQ(At(sd, "scheduledOptimisation").kind, c.runs) << c.state;
        EXPECT_EQ(At(sd, "scheduledOptimisation").boolean, std::string(c.state) == "runs") << c.state;
        EXPECT_EQ(At(sd, "scheduledOptimisationState").text, c.state);
        EXPECT_TRUE(At(sd, "scheduledOptimisationBlockedBy").items.empty()) << c.state;
        if (c.runs == JsonValue::Kind::Null)
            EXPECT_EQ(At(sd, "unknown", "scheduledOptimisation").text, "нет доступа к устройству (код 5)");
    }
}

TEST(JsonWriter, EscapesAndNests) {
    struct Case {
        Str in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {L"plain", "\"plain\""},
        {L"a\"b\\c", "\"a\\\"b\\\\c\""},
        {L"\r\n\t\b\f", "\"\\r\\n\\t\\b\\f\""},
        {Str(1, L'\x01') + L"\x1f", "\"\\u0001\\u001f\""},
        {L"Диск", "\"\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA\""},
        {L"/", "\"/\""},
        {Str(1, static_cast<wchar_t>(0xD800)), "\"\xEF\xBF\xBD\""},  // a lone surrogate is no text
    };
    for (const Case& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.out;

    JsonWriter j;
    j.BeginObject().Key(L"a").BeginArray().EndArray().Key(L"b").BeginObject().EndObject();
    j.Key(L"c").BeginArray().Bool(true).Null().Integer(-5).Unsigned(18446744073709551615ull).EndArray().EndObject();
    EXPECT_EQ(
        j.Text(),
        "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    true,\n    null,\n    -5,\n    18446744073709551615\n  ]\n}\n");
}

}  // namespace
}  // namespace korvane::test
