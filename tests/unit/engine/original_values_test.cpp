// The original values: capture, the record kept once under the program's key, the restore script and its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "engine/restore_script.h"
#include "machine.h"

namespace korvane::test {
namespace {

Bytes U16(const Str& s, bool terminated = true) {
    Bytes b;
    for (wchar_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminated) b.insert(b.end(), {0, 0});
    return b;
}

// A Windows 7 as installed: the system-restore policy key and its "Windows NT" parent are missing,
// NtfsMemoryUsage, EnableAutoLayout and LayoutFilePath too.
void SeedWindows7(FakeRegistry& r) {
    r.SetDword(kPrefetch, "EnableSuperfetch", 3);
    r.SetDword(kPrefetch, "EnablePrefetcher", 3);
    r.SetDword(kMM, "DisablePagingExecutive", 0);
    r.SetDword(kMM, "LargeSystemCache", 0);
    r.SetDword(kMM, "ClearPageFileAtShutdown", 0);
    r.SetMulti(kMM, "PagingFiles", {L"?:\\pagefile.sys"});
    r.SetDword(kFs, "NtfsDisable8dot3NameCreation", 2);
    r.SetDword(kFs, "DisableDeleteNotification", 0);
    r.SetString(kBoot, "Enable", L"Y");
    r.CreateKey(kLayout);
    r.SetDword(kWSearch, "Start", 2);
    r.SetDword(kWSearch, "DelayedAutoStart", 1);
    r.SetDword(kDefrag, "Start", 3);
    r.SetDword(kSysMain, "Start", 2);
    r.SetDword(kPower, "HibernateEnabled", 1);
    r.CreateKey("HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows");
    r.SetDword("HKLM\\SYSTEM\\CurrentControlSet\\services\\msahci", "Start", 3);
    r.SetDword("HKLM\\SYSTEM\\CurrentControlSet\\Services\\storahci", "ErrorControl", 3);
    r.SetDword("HKLM\\SYSTEM\\CurrentControlSet\\Services\\storahci\\StartOverride", "0", 3);
}

std::vector<std::string> Lines(const Str& script) {
    std::vector<std::string> out;
    std::string text = StrToUtf8(script);
    size_t start = 0;
    for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
        out.push_back(text.substr(start, p - start));
    EXPECT_EQ(start, text.size()) << "the script ends with a line break";
    return out;
}

// The lines after the given header up to the next empty line; nullopt when the header is not there.
std::optional<std::vector<std::string>> Section(const Str& script, const std::string& header) {
    std::vector<std::string> lines = Lines(script);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != header) continue;
        std::vector<std::string> body;
        while (++i < lines.size() && !lines[i].empty()) body.push_back(lines[i]);
        return body;
    }
    return std::nullopt;
}

std::string Header(const std::string& fakePath) { return "[HKEY_LOCAL_MACHINE" + fakePath.substr(4) + "]"; }

const RestoreTarget kPc{L"DESKTOP-1", false};

Str Script(const OriginalRecord& record) { return RestoreScriptText(record, kPc); }

// Every line of the script that is a key: the script never deletes one.
std::vector<std::string> KeyLines(const Str& script) {
    std::vector<std::string> out;
    for (const std::string& line : Lines(script))
        if (!line.empty() && line[0] == '[') out.push_back(line);
    return out;
}

struct OriginalValues : ::testing::Test {
    Journal journal;
    FakeRegistry reg{journal};
    FakeSystem system{journal};
    FakeFiles files{journal, system};
    void SetUp() override { SeedWindows7(reg); }
};

// ---- registry shapes to script lines

struct Shape {
    const char* what;
    std::function<void(FakeRegistry&)> change;
    std::string header;                      // the section looked at
    std::vector<std::string> lines;          // its lines, exactly
    std::vector<std::string> notThere = {};  // headers that must not appear
};

TEST_F(OriginalValues, EachRegistryShapeBecomesItsScriptLines) {
    const std::string layoutPath = "C:\\\\Windows\\\\Prefetch\\\\Layout \\\"Ёж\\\".ini";
    const std::vector<Shape> shapes = {
        {"dwords, a value the program creates absent, one it never creates left out",
         [](FakeRegistry& r) { r.SetDword(kFs, "DisableDeleteNotification", 0xA1B2C3D4); },
         Header(kFs),
         {"\"NtfsMemoryUsage\"=-", "\"NtfsDisable8dot3NameCreation\"=dword:00000002",
          "\"DisableDeleteNotification\"=dword:a1b2c3d4"}},
        {"string with backslashes, quotes and Cyrillic",
         [](FakeRegistry& r) { r.SetString(kLayout, "LayoutFilePath", L"C:\\Windows\\Prefetch\\Layout \"Ёж\".ini"); },
         Header(kLayout),
         {"\"EnableAutoLayout\"=-", "\"LayoutFilePath\"=\"" + layoutPath + "\""}},
        {"expandable string as hex(2)",
         [](FakeRegistry& r) { r.SetString(kLayout, "LayoutFilePath", L"%W%\\Ж", kRegExpandSz); },
         Header(kLayout),
         {"\"EnableAutoLayout\"=-", "\"LayoutFilePath\"=hex(2):25,00,57,00,25,00,5c,00,16,04,00,00"}},
        {"multi-string with empty items, byte for byte",
         [](FakeRegistry& r) {
             r.SetRaw(kMM, "PagingFiles", kRegMultiSz, Bytes{'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0});
         },
         Header(kMM),
         {"\"DisablePagingExecutive\"=dword:00000000", "\"LargeSystemCache\"=dword:00000000",
          "\"ClearPageFileAtShutdown\"=dword:00000000", "\"PagingFiles\"=hex(7):61,00,00,00,00,00,62,00,00,00,00,00"}},
        {"empty multi-string",
         [](FakeRegistry& r) {
             r.SetRaw(kMM, "PagingFiles", kRegMultiSz, Bytes{0, 0});
         },
         Header(kMM),
         {"\"DisablePagingExecutive\"=dword:00000000", "\"LargeSystemCache\"=dword:00000000",
          "\"ClearPageFileAtShutdown\"=dword:00000000", "\"PagingFiles\"=hex(7):00,00"}},
        {"shapes the quoted and dword forms cannot carry",
         [](FakeRegistry& r) {
             r.SetRaw(kWSearch, "Start", kRegDword, Bytes{2, 0});
             r.SetRaw(kWSearch, "DelayedAutoStart", kRegSz, U16(L"1\r\n"));
         },
         Header(kWSearch),
         {"\"Start\"=hex(4):02,00", "\"DelayedAutoStart\"=hex(1):31,00,0d,00,0a,00,00,00"}},
        {"string without its zero",
         [](FakeRegistry& r) { r.SetRaw(kBoot, "Enable", kRegSz, U16(L"N", false)); },
         Header(kBoot),
         {"\"Enable\"=hex(1):4e,00"}},
        {"zero-length string",
         [](FakeRegistry& r) { r.SetRaw(kBoot, "Enable", kRegSz, Bytes{}); },
         Header(kBoot),
         {"\"Enable\"=hex(1):"}},
        {"binary and other types",
         [](FakeRegistry& r) {
             r.SetRaw(kSysMain, "Start", kRegBinary, Bytes{0xFF});
             r.SetRaw(kSysMain, "DelayedAutoStart", 11, Bytes{1, 0, 0, 0, 0, 0, 0, 0});
         },
         Header(kSysMain),
         {"\"Start\"=hex:ff", "\"DelayedAutoStart\"=hex(b):01,00,00,00,00,00,00,00"}},
        {"a service missing at the first start is left out, even the value the program creates in it",
         [](FakeRegistry& r) { r.DeleteKey(kSysMain); },
         Header(kDefrag),
         {"\"Start\"=dword:00000003"},
         {Header(kSysMain)}},
        {"a service's value it never creates is left out, one it creates is removed",
         [](FakeRegistry& r) {
             r.DeleteValue(kSysMain, "Start");
             r.DeleteValue(kDefrag, "Start");
         },
         Header(kSysMain),
         {"\"Start\"=-"},
         {Header(kDefrag)}},
        {"a policy key missing at the first start: only the value the program creates goes",
         [](FakeRegistry&) {},
         Header(kRestorePolicy),
         {"\"DisableSR\"=-"},
         {Header("HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows NT")}},
        {"a system key recorded missing is written into, never deleted",
         [](FakeRegistry& r) { r.DeleteKey(kFs); },
         Header(kFs),
         {"\"NtfsMemoryUsage\"=-", "\"NtfsDisable8dot3NameCreation\"=-", "\"DisableDeleteNotification\"=-"}},
        {"key that does not open: left alone",
         [](FakeRegistry& r) { r.refuseOpens.insert(kPower); },
         Header(kPower),
         {"; \"HibernateEnabled\": не удалось прочитать при сохранении, не восстанавливается"}},
        {"value over the read limit: left alone",
         [](FakeRegistry& r) { r.SetRaw(kDefrag, "Start", kRegBinary, Bytes(kMaxCapturedValueBytes + 1, 7)); },
         Header(kDefrag),
         {"; \"Start\": не удалось прочитать при сохранении, не восстанавливается"}},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        Journal j;
        FakeRegistry r(j);
        SeedWindows7(r);
        s.change(r);
        const Str script = Script(Capture(r));
        EXPECT_EQ(Section(script, s.header), std::optional<std::vector<std::string>>(s.lines));
        for (const std::string& h : s.notThere) EXPECT_FALSE(Section(script, h)) << h;
        for (const std::string& k : KeyLines(script)) EXPECT_NE(k.rfind("[-", 0), 0u) << k;
        EXPECT_TRUE(j.empty()) << "the capture only reads: " << j.front();
    }
}

// Windows 7 as installed, without the search service: nothing the script does can take a policy
// or a service that arrives later with it.
TEST_F(OriginalValues, AWindows7ScriptDeletesNoKeyAndLeavesAbsentServicesAlone) {
    reg.DeleteKey(kWSearch);
    const Str script = Script(Capture(reg));
    const std::vector<std::string> keys = KeyLines(script);
    for (const std::string& k : keys) {
        EXPECT_NE(k.rfind("[-", 0), 0u) << k;
        EXPECT_EQ(k.find("WSearch"), std::string::npos) << k;
        EXPECT_NE(k, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane]") << "the record stays";
    }
    for (const std::string& line : Lines(script)) EXPECT_EQ(line.find("Korvane]"), std::string::npos) << line;
    // On a server the program never writes system protection: nothing of it either.
    const Str onServer = RestoreScriptText(Capture(reg), {L"SRV", true});
    EXPECT_FALSE(Section(onServer, Header(kRestorePolicy)));
}

TEST_F(OriginalValues, ScriptIsTheEditorsFormatInUtf16WithMark) {
    OriginalRecord record = Capture(reg, L"2024-05-01 10:20");
    const Str text = Script(record);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Windows Registry Editor Version 5.00");
    EXPECT_EQ(lines[1], "");
    EXPECT_NE(lines[2].find("2024-05-01 10:20"), std::string::npos);
    EXPECT_NE(lines[2].find("DESKTOP-1"), std::string::npos);
    EXPECT_EQ(lines[2].rfind("; ", 0), 0u);
    const std::string utf8 = StrToUtf8(text);
    for (size_t p = 0; (p = utf8.find('\n', p)) != std::string::npos; ++p) ASSERT_EQ(utf8[p - 1], '\r') << p;
    EXPECT_NE(utf8.find("перезагрузите"), std::string::npos);

    const Bytes bytes = RestoreScriptBytes(record, kPc);
    ASSERT_EQ(bytes.size(), 2 + 2 * text.size());
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.end()), U16(text, false));
}

TEST_F(OriginalValues, LongHexListsFoldLikeTheEditorAndKeepEveryByte) {
    std::vector<Str> pageFiles = {L"C:\\pagefile.sys 2048 4096", L"D:\\pagefile.sys 0 0", L"", L"E:\\Ё"};
    reg.SetMulti(kMM, "PagingFiles", pageFiles);
    const Bytes expected = reg.Get(kMM, "PagingFiles")->data;
    std::vector<std::string> mm = *Section(Script(Capture(reg)), Header(kMM));
    size_t first = 0;
    while (first < mm.size() && mm[first].rfind("\"PagingFiles\"=hex(7):", 0) != 0) ++first;
    ASSERT_LT(first, mm.size());
    std::string joined = mm[first].substr(std::string("\"PagingFiles\"=hex(7):").size());
    for (size_t i = first; i < mm.size(); ++i) {
        EXPECT_LE(mm[i].size(), 80u);
        const bool last = i + 1 == mm.size();
        EXPECT_EQ(mm[i].back() == '\\', !last) << mm[i];
        if (last) break;
        EXPECT_EQ(mm[i].substr(mm[i].size() - 2), ",\\");
        EXPECT_EQ(mm[i + 1].substr(0, 2), "  ");
        joined.pop_back();
        joined += mm[i + 1].substr(2);
    }
    EXPECT_GT(mm.size() - first, 2u);
    Bytes got;
    for (size_t p = 0; p < joined.size(); p += 3)
        got.push_back(static_cast<std::uint8_t>(std::stoi(joined.substr(p, 2), nullptr, 16)));
    EXPECT_EQ(got, expected);
}

// ---- the record, once

TEST_F(OriginalValues, FirstCaptureIsStoredAndNeverReplaced) {
    KeptRecord first = KeepOriginalValues(reg, L"2024-05-01 10:20");
    ASSERT_EQ(first.outcome, RecordOutcome::Stored);
    ASSERT_TRUE(first.record);
    EXPECT_EQ(journal, (Journal{"reg create HKLM\\SOFTWARE\\Korvane",
                                "reg set HKLM\\SOFTWARE\\Korvane\\OriginalValues = type7 (" +
                                    std::to_string(reg.Get(kOwn, "OriginalValues")->data.size()) + " bytes)",
                                "reg set HKLM\\SOFTWARE\\Korvane\\CapturedAt = sz 2024-05-01 10:20"}));
    const Bytes stored = reg.Get(kOwn, "OriginalValues")->data;
    const Str script = Script(*first.record);

    // The program has tuned the system since; a later start, from whatever folder, keeps the first.
    reg.SetDword(kPrefetch, "EnableSuperfetch", 0);
    reg.SetDword(kSysMain, "Start", 4);
    reg.SetDword(kRestorePolicy, "DisableSR", 1);
    reg.SetDword(kMM, "ClearPageFileAtShutdown", 1);
    reg.SetMulti(kMM, "PagingFiles", {L""});
    reg.DeleteValue(kPower, "HibernateEnabled");
    journal.clear();
    KeptRecord second = KeepOriginalValues(reg, L"2024-06-01 09:00");
    EXPECT_EQ(second.outcome, RecordOutcome::Kept);
    ASSERT_TRUE(second.record);
    EXPECT_EQ(Script(*second.record), script);
    EXPECT_EQ(reg.Get(kOwn, "OriginalValues")->data, stored);
    EXPECT_EQ(reg.String(kOwn, "CapturedAt"), L"2024-05-01 10:20");
    EXPECT_TRUE(journal.empty()) << journal.front();

    EXPECT_EQ(Section(script, Header(kPrefetch)),
              (std::vector<std::string>{"\"EnableSuperfetch\"=dword:00000003", "\"EnablePrefetcher\"=dword:00000003"}));
    EXPECT_EQ(Section(script, Header(kRestorePolicy)), (std::vector<std::string>{"\"DisableSR\"=-"}));
}

TEST_F(OriginalValues, AFailedStoreReturnsTheCaptureAndTheNextStartStoresIt) {
    reg.refuseWrites.insert("HKLM\\SOFTWARE\\Korvane\\OriginalValues");
    KeptRecord failed = KeepOriginalValues(reg, L"t1");
    EXPECT_EQ(failed.outcome, RecordOutcome::NotStored);
    ASSERT_TRUE(failed.record);
    EXPECT_FALSE(reg.Has(kOwn, "CapturedAt"));
    reg.refuseWrites.clear();
    EXPECT_EQ(KeepOriginalValues(reg, L"t2").outcome, RecordOutcome::Stored);
}

TEST_F(OriginalValues, ADamagedRecordIsReportedAndNeverReplaced) {
    reg.SetString(kLayout, "LayoutFilePath", L"x");  // the last item ends in hex digits
    const Bytes good = SerialiseRecord(Capture(reg, L"t"));
    auto replaced = [](Bytes b, size_t at, const Str& what) {
        const Bytes w = U16(what, false);
        std::copy(w.begin(), w.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    const size_t mark = 2 * std::wstring(kRecordMark).size();
    // The good record with one more item before its closing zero.
    auto Item = [](const Bytes& b, const Str& item) {
        Bytes out(b.begin(), b.end() - 2);
        const Bytes add = U16(item);
        out.insert(out.end(), add.begin(), add.end());
        out.insert(out.end(), {0, 0});
        return out;
    };
    // One value of the good record named under the current user's hive instead: not a duplicate.
    auto InHkcu = [](const Bytes& b) {
        const Bytes from = U16(L"value\tHKLM\t", false), to = U16(L"value\tHKCU\t", false);
        Bytes out = b;
        auto at = std::search(out.begin(), out.end(), from.begin(), from.end());
        EXPECT_NE(at, out.end());
        if (at != out.end()) std::copy(to.begin(), to.end(), at);
        return out;
    };
    Bytes oddHex = good;
    oddHex.erase(oddHex.end() - 6, oddHex.end() - 4);  // one hex digit of the last value less
    // Every key line of SysMain's key left out: its values remain, their key unlisted.
    OriginalRecord keyless = Capture(reg, L"t");
    const Str sysMain = Utf8ToStr(kSysMain.substr(5));
    keyless.keys.erase(std::remove_if(keyless.keys.begin(), keyless.keys.end(),
                                      [&](const OriginalKey& k) { return AsciiUpper(k.path) == AsciiUpper(sysMain); }),
                       keyless.keys.end());
    struct Damage {
        const char* what;
        std::uint32_t type;
        Bytes data;
    };
    const std::vector<Damage> damages = {
        {"another type", kRegBinary, good},
        {"a plain string", kRegSz, U16(kRecordMark)},
        {"empty", kRegMultiSz, Bytes{}},
        {"odd length", kRegMultiSz, Bytes(good.begin(), good.end() - 1)},
        {"another version", kRegMultiSz, replaced(good, mark - 2, L"2")},
        {"a line of too few fields", kRegMultiSz,
         U16(Str(kRecordMark) + L'\0' + L"captured\tx" + L'\0' + L"value\tHKLM" + L'\0' + L'\0', false)},
        {"a hex field cut short", kRegMultiSz, oddHex},
        {"over the size limit", kRegMultiSz, Bytes(kMaxRecordBytes + 2, 0x41)},
        {"a key name with a line break", kRegMultiSz,
         Item(good, L"key\tHKLM\tSYSTEM\r\n[-HKEY_LOCAL_MACHINE\\SYSTEM]\tabsent")},
        {"a value name with a control character", kRegMultiSz,
         Item(good, L"value\tHKLM\tSYSTEM\\CurrentControlSet\\Control\\FileSystem\tNtfsMemoryUsage\x01\tabsent")},
        {"a key the program never captures", kRegMultiSz, Item(good, L"key\tHKLM\tSOFTWARE\\Microsoft\tabsent")},
        {"a value the program never captures", kRegMultiSz,
         Item(good, L"value\tHKLM\tSOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\tx\tpresent\t1\t7800")},
        {"the current user's hive", kRegMultiSz, InHkcu(good)},
        {"a value whose key is not listed", kRegMultiSz, SerialiseRecord(keyless)},
        {"a place named twice", kRegMultiSz,
         Item(good, L"value\tHKLM\tSYSTEM\\CurrentControlSet\\Control\\FileSystem\tntfsmemoryusage\tabsent")},
        {"the capture's time with a line break", kRegMultiSz,
         U16(Str(kRecordMark) + L'\0' + L"captured\tx\r\n[-HKEY_LOCAL_MACHINE\\SYSTEM]" + L'\0' + L'\0', false)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Journal j;
        FakeRegistry r(j);
        SeedWindows7(r);
        r.SetRaw(kOwn, "OriginalValues", d.type, d.data);
        KeptRecord kept = KeepOriginalValues(r, L"later");
        EXPECT_EQ(kept.outcome, RecordOutcome::Damaged);
        EXPECT_FALSE(kept.record);
        EXPECT_EQ(r.Get(kOwn, "OriginalValues")->data, d.data);
        EXPECT_EQ(r.Get(kOwn, "OriginalValues")->type, d.type);
        EXPECT_FALSE(r.Has(kOwn, "CapturedAt"));
        EXPECT_TRUE(j.empty()) << j.front();
    }
    // A key that cannot be read may hold a record: nothing is written either.
    reg.CreateKey(kOwn);
    reg.refuseOpens.insert(kOwn);
    EXPECT_EQ(KeepOriginalValues(reg, L"later").outcome, RecordOutcome::Damaged);
    EXPECT_TRUE(journal.empty());
}

// Another start may store its record between this one's look and its store: that one is kept.
TEST_F(OriginalValues, ARecordThatAppearsMeanwhileIsNeverOverwritten) {
    const Bytes theirs = SerialiseRecord(Capture(reg, L"theirs"));
    reg.SetDword(kPrefetch, "EnableSuperfetch", 0);
    reg.beforeCreatingOpen = [&](const std::string& key) {
        if (key == kOwn) reg.SetRaw(kOwn, "OriginalValues", kRegMultiSz, theirs);
    };
    const KeptRecord kept = KeepOriginalValues(reg, L"mine");
    EXPECT_EQ(kept.outcome, RecordOutcome::Kept);
    ASSERT_TRUE(kept.record);
    EXPECT_EQ(kept.record->capturedAt, L"theirs");
    EXPECT_EQ(reg.Get(kOwn, "OriginalValues")->data, theirs);
    EXPECT_TRUE(journal.empty()) << journal.front();
}

// The script never creates a key: one that does not exist now is left out, whatever it held.
TEST_F(OriginalValues, AKeyThatDoesNotExistNowIsNotInTheScript) {
    const OriginalRecord record = Capture(reg, L"t");
    reg.DeleteKey(kWSearch);  // uninstalled since
    reg.DeleteKey(kPower);
    RestoreTarget target = kPc;
    target.keysGone = KeysGone(reg, RestoreSteps(record, false));
    // The policy key was missing at the first start already.
    EXPECT_EQ(target.keysGone, (std::vector<Str>{L"SYSTEM\\CurrentControlSet\\services\\WSearch",
                                                 L"SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore",
                                                 L"SYSTEM\\CurrentControlSet\\Control\\Power"}));
    const Str script = RestoreScriptText(record, target);
    EXPECT_FALSE(Section(script, Header(kWSearch)));
    EXPECT_FALSE(Section(script, Header(kPower)));
    EXPECT_FALSE(Section(script, Header(kRestorePolicy)));
    EXPECT_TRUE(Section(script, Header(kDefrag)));
    EXPECT_TRUE(journal.empty()) << "only read: " << journal.front();
    // A key that does not open for another reason is still there.
    reg.refuseOpens.insert(kDefrag);
    EXPECT_EQ(KeysGone(reg, RestoreSteps(record, false)).size(), 3u);
}

TEST_F(OriginalValues, RecordReadsBackAsItWasWritten) {
    reg.SetString(kLayout, "LayoutFilePath", L"C:\\Путь\\Layout.ini");
    reg.refuseOpens.insert(kPower);
    OriginalRecord record = Capture(reg, L"1 мая");
    std::optional<OriginalRecord> back = ParseRecord(kRegMultiSz, SerialiseRecord(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(Script(*back), Script(record));
    EXPECT_EQ(back->capturedAt, L"1 мая");
}

// A record that lists no key (made by hand, or by another program; stored, it is damaged) still
// removes no service's value: the service may have been installed since.
TEST_F(OriginalValues, WithoutItsKeysARecordRemovesNoServicesValue) {
    reg.DeleteKey(kSysMain);
    OriginalRecord record = Capture(reg);
    record.keys.clear();
    const Str script = Script(record);
    EXPECT_FALSE(Section(script, Header(kSysMain)));
    EXPECT_EQ(Section(script, Header(kRestorePolicy)), (std::vector<std::string>{"\"DisableSR\"=-"}));
    EXPECT_FALSE(ParseRecord(kRegMultiSz, SerialiseRecord(record)));
}

// ---- what stays out

TEST_F(OriginalValues, StorageDriverValuesNeverAppear) {
    OriginalRecord record = Capture(reg);
    for (const auto& v : record.values) EXPECT_EQ(AsciiUpper(v.key).find(L"AHCI"), Str::npos) << StrToUtf8(v.key);
    for (const auto& k : record.keys) EXPECT_EQ(AsciiUpper(k.path).find(L"AHCI"), Str::npos) << StrToUtf8(k.path);

    // Not even from a record that holds them.
    OriginalValue start;
    start.key = L"SYSTEM\\CurrentControlSet\\services\\msahci";
    start.name = L"Start";
    start.state = ValueState::Present;
    start.type = kRegDword;
    start.data = {3, 0, 0, 0};
    record.values.push_back(start);
    record.values.push_back({RootKey::LocalMachine,
                             L"SYSTEM\\CurrentControlSet\\Services\\StorAHCI",
                             L"ErrorControl",
                             ValueState::Absent,
                             kRegNone,
                             {}});
    record.keys.push_back(
        {RootKey::LocalMachine, L"SYSTEM\\CurrentControlSet\\Services\\storahci\\StartOverride", false});
    for (const std::string& line : Lines(Script(record))) {
        if (line.empty() || line[0] == ';') continue;
        std::string upper = line;
        for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(upper.find("AHCI"), std::string::npos) << line;
        EXPECT_NE(line, "\"ErrorControl\"=-");
    }
}

// ---- the file

// The file is this PC's script as the record gives it: whatever else stands under its name is
// replaced (with a descriptor only administrators can write through), the genuine one is left.
TEST_F(OriginalValues, RestoreFileIsThisPcsScriptWhateverStoodUnderItsName) {
    const OriginalRecord record = Capture(reg, L"t");
    const Str name = RestoreFileName(L"DESKTOP-1");
    EXPECT_EQ(name, L"Korvane - исходные настройки (DESKTOP-1).reg");
    const Bytes script = RestoreScriptBytes(record, kPc);
    const std::string genuine(script.begin(), script.end());
    struct Place {
        const char* what;
        std::function<void(FakeFiles&)> prepare;
        RestoreFileOutcome outcome;
    };
    const std::vector<Place> places = {
        {"free", [](FakeFiles&) {}, RestoreFileOutcome::Written},
        {"the genuine script", [&](FakeFiles& f) { f.Put(name, genuine); }, RestoreFileOutcome::Unchanged},
        {"a line appended", [&](FakeFiles& f) { f.Put(name, genuine + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Foreign]\r\n"); },
         RestoreFileOutcome::Rewritten},
        {"the same bytes, owned by a user",
         [&](FakeFiles& f) {
             f.Put(name, genuine);
             f.userOwned.insert(f.Full(name));
         },
         RestoreFileOutcome::Rewritten},
        {"the same bytes, with access rights of their own (anyone may write)",
         [&](FakeFiles& f) {
             f.Put(name, genuine);
             f.foreignRights.insert(f.Full(name));
         },
         RestoreFileOutcome::Rewritten},
        {"an unreadable file",
         [&](FakeFiles& f) {
             f.Put(name, genuine);
             f.unreadable.insert(f.Full(name));
         },
         RestoreFileOutcome::Rewritten},
        {"a directory of that name", [&](FakeFiles& f) { f.directories.insert(f.Full(name)); },
         RestoreFileOutcome::NotWritten},
        {"an unwritable folder", [](FakeFiles& f) { f.cannotCreateInCurrentDir = true; },
         RestoreFileOutcome::NotWritten},
        {"a planted script that cannot be replaced (held open, read-only)",
         [&](FakeFiles& f) {
             f.Put(name, "planted");
             f.readOnly.insert(f.Full(name));
         },
         RestoreFileOutcome::NotWritten},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        Journal j;
        FakeSystem sys(j);
        FakeFiles f(j, sys);
        p.prepare(f);
        Str reason;
        EXPECT_EQ(SyncRestoreFile(f, record, kPc, &reason), p.outcome);
        if (p.outcome == RestoreFileOutcome::NotWritten) {
            EXPECT_FALSE(reason.empty());
            continue;
        }
        EXPECT_EQ(f.files.at(f.Full(name)), script);
        EXPECT_TRUE(f.ProtectedAsWritten(name));
        EXPECT_EQ(f.protectedFiles.count(f.Full(name)), p.outcome == RestoreFileOutcome::Unchanged ? 0u : 1u);
    }
}

TEST(RestoreFileName, CarriesTheComputerNameMadeSafe) {
    EXPECT_EQ(RestoreFileName(L"PC-7"), L"Korvane - исходные настройки (PC-7).reg");
    EXPECT_EQ(RestoreFileName(L"a/b\\c:d*e?f\"g<h>i|j\tk."),
              L"Korvane - исходные настройки (a_b_c_d_e_f_g_h_i_j_k).reg");
    EXPECT_EQ(RestoreFileName(L""), L"Korvane - исходные настройки.reg");
}

// A record of many items is built in one pass (a quadratic build took most of a minute for
// these; the bound leaves room for a loaded machine and the sanitizers); stored, it is damaged.
TEST_F(OriginalValues, ManyItemsBuildInLinearTime) {
    OriginalRecord record = Capture(reg, L"t");
    const OriginalValue sample = record.values.front();
    record.values.assign(20000, sample);
    record.keys.assign(20000, record.keys.front());
    const auto start = std::chrono::steady_clock::now();
    const Str script = Script(record);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 5000);
    EXPECT_GT(script.size(), 20000u);
    EXPECT_FALSE(ParseRecord(kRegMultiSz, SerialiseRecord(record)));
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// A key the apply creates (a policy key) joins the restore script at once, so that the script
// takes back what the apply put there: on the start that stored the record, and on any later one.
TEST(RestoreScript, AKeyTheApplyCreatesJoinsTheScript) {
    for (bool laterStart : {false, true}) {
        SCOPED_TRACE(laterStart ? "the record kept from an earlier start" : "the record stored at this start");
        Machine w;
        w.registry.DeleteKey(kRestorePolicy);
        w.ForgetOriginalValues();
        if (laterStart) w.Started();  // the first start stores the record without the key
        Tuner& t = w.Started();
        ASSERT_EQ(t.state().keptValues.outcome, laterStart ? RecordOutcome::Kept : RecordOutcome::Stored);
        const Str name = RestoreFileName(L"DESKTOP-1");
        const std::string header = "[HKEY_LOCAL_MACHINE" + kRestorePolicy.substr(4) + "]";
        auto script = [&] {
            const std::string bytes = w.files.Content(name);
            Bytes b(bytes.begin() + 2, bytes.end());
            Str text;
            for (size_t i = 0; i + 1 < b.size(); i += 2) text += static_cast<wchar_t>(b[i] | (b[i + 1] << 8));
            return StrToUtf8(text);
        };
        EXPECT_EQ(script().find(header), std::string::npos);
        t.Choose(Option::SystemRestore, true);
        ASSERT_TRUE(w.Apply());
        EXPECT_NE(script().find(header + "\r\n\"DisableSR\"=-\r\n"), std::string::npos) << script();
    }
}

}  // namespace
}  // namespace korvane::test
