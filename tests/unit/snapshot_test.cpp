// The file "Save": codec, save with its refusals, load with damage and file errors.
#include <gtest/gtest.h>

#include "core/dialogs.h"
#include "core/snapshot_file.h"
#include "fakes.h"

namespace korvane::test {
namespace {

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A stand-in for the ANSI code page that marks what went through it.
Str AnsiDecode(const Bytes& b) { return Utf8ToStr(S(b)); }
Bytes AnsiEncode(const Str& s) { return B(StrToUtf8(s)); }

// ---- codec

TEST(SnapshotCodec, EncodesEveryEncodingWithoutLineBreak) {
    const Str snap = L"10000000000001";
    EXPECT_EQ(S(EncodeSnapshotFile(snap, kSnapshotAnsi, AnsiEncode)), "10000000000001");
    EXPECT_EQ(S(EncodeSnapshotFile(snap, kSnapshotUtf8, AnsiEncode)),
              "\xEF\xBB\xBF"
              "10000000000001");
    Bytes le = EncodeSnapshotFile(snap, kSnapshotUtf16LE, AnsiEncode);
    Bytes be = EncodeSnapshotFile(snap, kSnapshotUtf16BE, AnsiEncode);
    ASSERT_EQ(le.size(), 30u);
    ASSERT_EQ(be.size(), 30u);
    EXPECT_EQ(S(Bytes(le.begin(), le.begin() + 6)), std::string("\xFF\xFE"
                                                                "1\0"
                                                                "0\0",
                                                                6));
    EXPECT_EQ(S(Bytes(be.begin(), be.begin() + 6)), std::string("\xFE\xFF\0"
                                                                "1\0"
                                                                "0",
                                                                6));
    EXPECT_EQ(S(Bytes(le.end() - 2, le.end())), std::string("1\0", 2));
}

TEST(SnapshotCodec, DecodesWhatItEncodes) {
    for (unsigned enc : {kSnapshotAnsi, kSnapshotUtf8, kSnapshotUtf16LE, kSnapshotUtf16BE}) {
        DecodedSnapshotFile d = DecodeSnapshotFile(EncodeSnapshotFile(L"01101001011010", enc, AnsiEncode), AnsiDecode);
        EXPECT_EQ(d.encoding, enc);
        EXPECT_EQ(d.text, L"01101001011010");
    }
}

TEST(SnapshotCodec, MarksAreTestedInOrderAndOnlyAtTheStart) {
    EXPECT_EQ(DecodeSnapshotFile(B("\xEF\xBB\xBF"), AnsiDecode).encoding, kSnapshotUtf8);
    EXPECT_EQ(DecodeSnapshotFile(B("\xFF\xFE"), AnsiDecode).encoding, kSnapshotUtf16LE);
    EXPECT_EQ(DecodeSnapshotFile(B("\xFE\xFF"), AnsiDecode).encoding, kSnapshotUtf16BE);
    EXPECT_EQ(DecodeSnapshotFile(B("\xEF\xBB"), AnsiDecode).encoding, kSnapshotAnsi);
    EXPECT_EQ(DecodeSnapshotFile(B(""), AnsiDecode).encoding, kSnapshotAnsi);
    DecodedSnapshotFile d = DecodeSnapshotFile(B("0\xEF\xBB\xBF"), [](const Bytes& b) { return Str(b.size(), L'a'); });
    EXPECT_EQ(d.encoding, kSnapshotAnsi);
    EXPECT_EQ(d.text, L"aaaa");  // no mark: every byte went through the code page
}

struct ParseCase {
    std::wstring text;
    bool valid;
};
class SnapshotParse : public ::testing::TestWithParam<ParseCase> {};
TEST_P(SnapshotParse, FirstLineMustBeFourteenDigitsOfZeroOrOne) {
    Str snap;
    EXPECT_EQ(ParseSnapshot(GetParam().text, &snap), GetParam().valid);
    if (GetParam().valid) EXPECT_EQ(snap, GetParam().text.substr(0, 14));
}
INSTANTIATE_TEST_SUITE_P(Table, SnapshotParse,
                         ::testing::Values(ParseCase{L"00000000000000", true},
                                           ParseCase{L"11111111111111\r\nmore text", true},
                                           ParseCase{L"10101010101010\nx", true}, ParseCase{L"10101010101010\rx", true},
                                           ParseCase{L"", false}, ParseCase{L"0000000000000", false},
                                           ParseCase{L"000000000000000", false}, ParseCase{L"0000000 000000", false},
                                           ParseCase{L"00000020000000", false}, ParseCase{L"00000000000000 ", false},
                                           ParseCase{L"\r\n00000000000000", false},
                                           ParseCase{L"0000000000000\n0", false}));

// ---- the handlers

// Sets the boxes by number without running their click handling: "1" ticks box 1..14.
void SetBoxes(MainWindow& f, const char* boxes) {
    for (int n = 1; n <= 14; ++n) BoxNamed(f, n).checked = boxes[n - 1] == '1';
}

struct Started {
    World w;
    Started() {
        w.Start();
        SetBoxes(f(), "00000000000000");
        f().pendingChanges = false;
    }
    MainWindow& f() { return w.form(); }
    SaveLoadNotice& saveLoadNotice() { return w.program->saveLoadNotice; }
    std::string Saved() { return w.files.Content(L"Save"); }
    void Dismiss() {
        if (saveLoadNotice().shown) saveLoadNotice().Dismiss();
        if (w.program->damagedSaveNotice.shown) w.program->damagedSaveNotice.Dismiss();
    }
};

const char* const kRefused = "Кнопка \"Применить изменения\" не была нажата.";
const char* const kSaved = "Состояние опций успешно сохранено.";
const char* const kLoaded = "Состояние опций успешно загружено.";

TEST(SnapshotSave, AllClearIsFourteenZeroBytes) {
    Started s;
    s.f().saveLink.onClick();
    EXPECT_EQ(s.Saved(), "00000000000000");
    EXPECT_EQ(Narrow(s.saveLoadNotice().message.caption), kSaved);
    EXPECT_TRUE(s.saveLoadNotice().shown);
    EXPECT_FALSE(s.f().enabled);
}

TEST(SnapshotSave, PositionsFollowTheirOwnOrder) {
    Started s;
    s.f().trimWasOn = true;
    SetBoxes(s.f(), "00100000010100");  // boxes 3, 10, 12
    s.f().SaveOptions();
    EXPECT_EQ(s.Saved(), "10000000001010");
    SetBoxes(s.f(), "01000010000010");  // boxes 2, 7, 13
    s.f().SaveOptions();
    EXPECT_EQ(s.Saved(), "00101100000000");
    SetBoxes(s.f(), "00000101100001");  // boxes 6, 8, 9, 14
    s.f().SaveOptions();
    EXPECT_EQ(s.Saved(), "00000011010001");
}

TEST(SnapshotSave, DisabledBoxesKeepTheTemplate) {
    Started s;
    SetBoxes(s.f(),
             "00001100000101");  // boxes 5, 6, 12, 14 ticked, then all four disabled
    // system protection, indexing, the defragmentation service and page-file clearing unavailable
    s.f().isServer = true;
    s.f().indexingServicePresent = false;
    s.f().defragServicePresent = false;
    s.f().pageFile = PageFileState::Absent;
    s.f().SaveOptions();
    EXPECT_EQ(s.Saved(), "00000000000001");
    SetBoxes(s.f(),
             "00000000000000");  // a disabled, clear Box(Option::ClearPageFile)
                                 // still saves as 1
    s.f().SaveOptions();
    EXPECT_EQ(s.Saved(), "00000000000001");
}

TEST(SnapshotSave, TickedRestoreBoxIsSavedOnlyWithItsValuePresent) {
    Started s;
    SetBoxes(s.f(), "00001000000000");
    s.f().SaveOptions();
    EXPECT_EQ(s.Saved(), "00000000000100");
    s.f().isServer = true;  // server: ticked and disabled, neither saved nor refused
    s.f().disableSRValuePresent = false;
    s.f().SaveOptions();
    EXPECT_EQ(Narrow(s.saveLoadNotice().message.caption), kSaved);
    EXPECT_EQ(s.Saved(), "00000000000000");
}

struct RefusalCase {
    const char* name;
    void (*arrange)(MainWindow&);
};
class SnapshotRefusal : public ::testing::TestWithParam<RefusalCase> {};
TEST_P(SnapshotRefusal, WritesNothingAndSaysSo) {
    Started s;
    s.w.files.Put(L"Save", "previous");
    GetParam().arrange(s.f());
    s.f().SaveOptions();
    EXPECT_EQ(s.Saved(), "previous");
    EXPECT_EQ(Narrow(s.saveLoadNotice().message.caption), kRefused);
    EXPECT_TRUE(s.saveLoadNotice().shown);
    EXPECT_FALSE(s.f().enabled);
}
INSTANTIATE_TEST_SUITE_P(Rules, SnapshotRefusal,
                         ::testing::Values(RefusalCase{"Pending", [](MainWindow& f) { f.pendingChanges = true; }},
                                           RefusalCase{"TrimNotOn",
                                                       [](MainWindow& f) { f.Box(Option::Trim).checked = true; }},
                                           RefusalCase{"RestoreValueMissing",
                                                       [](MainWindow& f) {
                                                           f.disableSRValuePresent = false;
                                                           f.Box(Option::SystemRestore).checked = true;
                                                       }},
                                           RefusalCase{"LayoutValueMissing",
                                                       [](MainWindow& f) {
                                                           f.autoLayoutValuePresent = false;
                                                           f.Box(Option::LayoutIni).checked = true;
                                                       }},
                                           RefusalCase{"BootValueMissing",
                                                       [](MainWindow& f) {
                                                           f.bootOptimizeValuePresent = false;
                                                           f.Box(Option::BootDefrag).checked = true;
                                                       }}),
                         [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST(SnapshotSave, TrimBoxIsSavedWhenTrimWasOn) {
    Started s;
    s.f().trimWasOn = true;
    s.f().Box(Option::Trim).checked = true;
    s.f().SaveOptions();
    EXPECT_EQ(s.Saved(), "10000000000000");
}

TEST(SnapshotSave, CreateFailureIsReportedWithoutNotice) {
    Started s;
    s.w.files.readOnly.insert(s.w.files.Full(L"Save"));
    s.f().SaveOptions();
    EXPECT_EQ(s.w.ui.errorBoxes, std::vector<std::string>{"Korvane x64|Cannot create file "
                                                          "\"C:\\Users\\me\\Downloads\\Save\". Access is denied."});
    EXPECT_FALSE(s.saveLoadNotice().shown);
    EXPECT_TRUE(s.f().enabled);
    EXPECT_FALSE(s.f().Terminated());
}

TEST(SnapshotLoad, NoFileDoesNothing) {
    Started s;
    s.w.files.directories.insert(s.w.files.Full(L"Save"));
    s.w.ClearJournal();
    s.f().loadLink.onClick();
    EXPECT_TRUE(s.w.journal.empty());
    EXPECT_TRUE(s.f().enabled);
}

TEST(SnapshotLoad, OnesTickEveryBoxWhoseConditionHoldsAndMarkThem) {
    Started s;
    s.f().trimWasOn = true;
    s.f().defragServicePresent = false;
    s.w.files.Put(L"Save", "11111111111111\r\n00000000000000 trailing text");
    s.f().LoadOptions();
    for (int n = 1; n <= 14; ++n) EXPECT_EQ(BoxNamed(s.f(), n).checked, n != 3 && n != 12) << n;
    EXPECT_TRUE(s.f().touched.Has(Option::Superfetch));
    EXPECT_TRUE(s.f().touched.Has(Option::ClearPageFile));
    EXPECT_EQ(s.f().pendingChanges, 1);
    EXPECT_EQ(Narrow(s.saveLoadNotice().message.caption), kLoaded);
    EXPECT_TRUE(s.saveLoadNotice().shown);
    EXPECT_FALSE(s.f().enabled);
}

TEST(SnapshotLoad, ZerosClearOnlyWhereAllowedAndUnchangedBoxesMarkNothing) {
    Started s;
    SetBoxes(s.f(), "11111111111111");
    s.f().trimWasOn = true;
    s.f().isServer = true;
    s.w.files.Put(L"Save",
                  "01111111111111");  // only position 1 (Box(Option::Trim)) is 0
    s.f().LoadOptions();
    EXPECT_TRUE(s.f().Box(Option::Trim).checked);  // TRIM was on: position 1 is not loaded
    EXPECT_EQ(s.f().pendingChanges, 0);
    s.Dismiss();

    s.w.files.Put(L"Save", "00000000000000");
    s.f().LoadOptions();
    for (int n = 1; n <= 14; ++n) EXPECT_EQ(BoxNamed(s.f(), n).checked, n == 3 || n == 5) << n;
    EXPECT_EQ(s.f().pendingChanges, 1);
}

TEST(SnapshotLoad, DamagedFilesShowForm6AndChangeNothing) {
    for (const char* content : {"", "0000000000000", "000000000000000", "0000000 000000", "00000020000000",
                                "\r\n11111111111111", "\xEF\xBB\xBF"}) {
        Started s;
        SetBoxes(s.f(), "10100000000001");
        s.w.files.Put(L"Save", content);
        s.f().LoadOptions();
        EXPECT_TRUE(s.w.program->damagedSaveNotice.shown) << content;
        EXPECT_FALSE(s.saveLoadNotice().shown) << content;
        EXPECT_FALSE(s.f().enabled);
        EXPECT_EQ(s.f().pendingChanges, 0);
        for (int n = 1; n <= 14; ++n)
            EXPECT_EQ(BoxNamed(s.f(), n).checked, n == 1 || n == 3 || n == 14) << content << n;
    }
}

TEST(SnapshotLoad, OpenFailureIsReportedAndNothingChanges) {
    Started s;
    s.w.files.Put(L"Save", "11111111111111");
    s.w.files.unreadable.insert(s.w.files.Full(L"Save"));
    s.f().LoadOptions();
    EXPECT_EQ(s.w.ui.errorBoxes, std::vector<std::string>{"Korvane x64|Cannot open file "
                                                          "\"C:\\Users\\me\\Downloads\\Save\". Access is denied."});
    EXPECT_FALSE(s.saveLoadNotice().shown);
    EXPECT_FALSE(s.w.program->damagedSaveNotice.shown);
    EXPECT_TRUE(s.f().enabled);
    EXPECT_FALSE(s.f().Box(Option::Superfetch).checked);
}

TEST(SnapshotLoad, ChangingABoxRefusesTheNextSave) {
    Started s;
    s.w.files.Put(L"Save", "01000000000000");
    s.f().LoadOptions();
    s.Dismiss();
    s.f().SaveOptions();
    EXPECT_EQ(Narrow(s.saveLoadNotice().message.caption), kRefused);
    EXPECT_EQ(s.Saved(), "01000000000000");
}

TEST(SnapshotEncoding, LoadedMarkIsWrittenByLaterSaves) {
    struct Case {
        std::string file;
        std::string savedStart;
        size_t size;
    };
    const std::string le14 = [] {
        std::string r = "\xFF\xFE";
        for (int i = 0; i < 14; ++i) r += std::string("0\0", 2);
        return r;
    }();
    for (const Case& c : {Case{"\xEF\xBB\xBF"
                               "00000000000000",
                               "\xEF\xBB\xBF", 17},
                          Case{le14, "\xFF\xFE", 30},
                          Case{std::string("\xFE\xFF\0"
                                           "2",
                                           4),
                               std::string("\xFE\xFF\0"
                                           "0",
                                           4),
                               30},  // damaged
                          Case{"00000000000000\r\n", "00", 14}}) {
        Started s;
        s.f().saveEncoding = kSnapshotUtf16LE;
        s.w.files.Put(L"Save", c.file);
        s.f().LoadOptions();
        s.Dismiss();
        s.f().pendingChanges = false;
        s.f().SaveOptions();
        const std::string saved = s.Saved();
        EXPECT_EQ(saved.size(), c.size);
        EXPECT_EQ(saved.substr(0, c.savedStart.size()), c.savedStart);
    }
}

TEST(SnapshotEncoding, AnsiBytesAreReadInTheCodePage) {
    Started s;
    s.w.files.Put(L"Save",
                  "0000000000000\xC0");  // a Cyrillic letter in code page 1251
    s.f().LoadOptions();
    EXPECT_TRUE(s.w.program->damagedSaveNotice.shown);
}

}  // namespace
}  // namespace korvane::test
