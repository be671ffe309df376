// The file "Save": its codec, what save keeps and when it is refused, what load sets.
#include <gtest/gtest.h>

#include "engine/snapshot_file.h"
#include "machine.h"

namespace korvane::test {
namespace {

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

// ---- the engine's part

// The options by snapshot position: "1" asks position p's option on, "0" off.
void Set(Tuner& t, const char* positions) {
    for (int p = 1; p <= kSnapshotLength; ++p) t.Choose(static_cast<Option>(p - 1), positions[p - 1] == '1');
}

// A machine started with every option off, nothing pending; arrange changes the machine first.
struct Snap {
    explicit Snap(const std::function<void(Machine&)>& arrange = {}) {
        if (arrange) arrange(w);
        w.Started();
        Set(t(), "00000000000000");
        t().ChangesConfirmed();  // as after an apply whose notice was dismissed
    }
    Tuner& t() { return w.tuner(); }
    // Sets the options and confirms them, as an apply would have.
    void Applied(const char* positions) {
        Set(t(), positions);
        t().ChangesConfirmed();
    }
    std::string Ticked() { return Narrow(t().TickedStates()); }
    Machine w;
};

void TrimOn(Machine& w) { w.processes.trimAnswer = B("NTFS DisableDeleteNotify = 0\r\n"); }

TEST(SnapshotSave, AllOffIsFourteenZeroBytes) {
    Snap s;
    EXPECT_EQ(Narrow(s.t().Snapshot()), "00000000000000");
    EXPECT_FALSE(s.t().SaveRefused());
    EXPECT_EQ(S(s.t().SnapshotFileContent()), "00000000000000");
}

TEST(SnapshotSave, PositionsAreTheCataloguesOrder) {
    Snap s(TrimOn);
    for (const char* positions : {"10000000001010", "00101100000000", "00000011010001"}) {
        s.Applied(positions);
        EXPECT_EQ(Narrow(s.t().Snapshot()), positions);
    }
}

TEST(SnapshotSave, OptionsThisSystemCannotChangeKeepTheTemplate) {
    Snap s([](Machine& w) {
        // system protection, indexing, the defragmentation service and page-file clearing unavailable
        w.registry.SetString(kCurrentVersion, "InstallationType", L"Server");
        w.registry.DeleteValue(kWSearch, "DelayedAutoStart");
        w.registry.DeleteValue(kDefrag, "Start");
        w.registry.SetMulti(kMM, "PagingFiles", {L""});
    });
    EXPECT_EQ(s.Ticked(), "00000000010111");  // shown on, and fixed
    EXPECT_EQ(Narrow(s.t().Snapshot()), "00000000000001");
    EXPECT_FALSE(s.t().SaveRefused());
}

TEST(SnapshotSave, RestoreIsSavedOnlyWithItsValuePresent) {
    Snap s;
    s.Applied("00000000000100");
    EXPECT_EQ(Narrow(s.t().Snapshot()), "00000000000100");

    // a server shows it on and fixed: neither saved nor refused
    Snap server([](Machine& w) {
        w.registry.SetString(kCurrentVersion, "InstallationType", L"Server");
        w.registry.DeleteValue(kRestorePolicy, "DisableSR");
    });
    EXPECT_TRUE(server.t().plan().Ticked(Option::SystemRestore));
    EXPECT_FALSE(server.t().SaveRefused());
    EXPECT_EQ(Narrow(server.t().Snapshot()), "00000000000000");
}

// Something not yet applied, or an option asked on whose tweak is not in force yet.
TEST(SnapshotSave, RefusedForWhatIsNotInForce) {
    struct Case {
        const char* what;
        std::function<void(Machine&)> arrange;
        Option asked;
    };
    const std::vector<Case> cases = {
        {"pending change", {}, Option::Prefetcher},
        {"TRIM not on", {}, Option::Trim},
        {"restore value missing", [](Machine& w) { w.registry.DeleteValue(kRestorePolicy, "DisableSR"); },
         Option::SystemRestore},
        {"layout value missing", [](Machine& w) { w.registry.DeleteValue(kLayout, "EnableAutoLayout"); },
         Option::LayoutIni},
        {"boot value missing", [](Machine& w) { w.registry.DeleteValue(kBoot, "Enable"); }, Option::BootDefrag},
    };
    for (const Case& c : cases) {
        Snap s(c.arrange);
        EXPECT_FALSE(s.t().SaveRefused()) << c.what;
        s.t().Choose(c.asked, true);
        EXPECT_TRUE(s.t().SaveRefused()) << c.what;
    }
}

TEST(SnapshotSave, TrimIsSavedWhenItWasOn) {
    Snap s(TrimOn);
    s.Applied("10000000000000");
    EXPECT_FALSE(s.t().SaveRefused());
    EXPECT_EQ(Narrow(s.t().Snapshot()), "10000000000000");
}

TEST(SnapshotLoad, OnesTurnOnEveryOptionWhoseConditionHoldsAndMarkThem) {
    Snap s([](Machine& w) {
        TrimOn(w);
        w.registry.DeleteValue(kDefrag, "Start");
    });
    s.Applied("00000000000000");
    ASSERT_EQ(s.Ticked(), "00000000000010");  // the missing service fixed on
    EXPECT_TRUE(s.t().LoadSnapshotFile(B("11111111111111\r\n00000000000000 trailing text")));
    EXPECT_EQ(s.Ticked(), "01111111111111");  // TRIM was on: position 1 is not loaded
    EXPECT_TRUE(s.t().plan().needsRestart.Has(Option::Superfetch));
    EXPECT_TRUE(s.t().plan().needsRestart.Has(Option::ClearPageFile));
    EXPECT_TRUE(s.t().plan().pendingChanges);
}

TEST(SnapshotLoad, ZerosTurnOffOnlyWhereAllowedAndUnchangedOptionsMarkNothing) {
    Snap s([](Machine& w) {
        TrimOn(w);
        w.registry.SetString(kCurrentVersion, "InstallationType", L"Server");
    });
    s.Applied("11111111111111");
    // only position 1 (TRIM) is 0: TRIM was on, so position 1 is not loaded
    EXPECT_TRUE(s.t().LoadSnapshotFile(B("01111111111111")));
    EXPECT_TRUE(s.t().plan().Ticked(Option::Trim));
    EXPECT_FALSE(s.t().plan().pendingChanges);

    EXPECT_TRUE(s.t().LoadSnapshotFile(B("00000000000000")));
    EXPECT_EQ(s.Ticked(), "10000000000100");  // TRIM, and the server's system protection
    EXPECT_TRUE(s.t().plan().pendingChanges);
}

TEST(SnapshotLoad, DamagedContentChangesNothing) {
    for (const char* content : {"", "0000000000000", "000000000000000", "0000000 000000", "00000020000000",
                                "\r\n11111111111111", "\xEF\xBB\xBF", "0000000000000\xC0"}) {
        Snap s;
        s.Applied("10000000000001");
        EXPECT_FALSE(s.t().LoadSnapshotFile(B(content))) << content;
        EXPECT_FALSE(s.t().plan().pendingChanges) << content;
        EXPECT_EQ(s.Ticked(), "10000000000001") << content;
    }
}

TEST(SnapshotLoad, ChangingAnOptionRefusesTheNextSave) {
    Snap s;
    EXPECT_TRUE(s.t().LoadSnapshotFile(B("01000000000000")));
    EXPECT_TRUE(s.t().SaveRefused());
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
        Snap s;
        s.t().LoadSnapshotFile(B(le14));  // an earlier load's mark
        s.t().LoadSnapshotFile(B(c.file));
        s.t().ChangesConfirmed();
        const std::string saved = S(s.t().SnapshotFileContent());
        EXPECT_EQ(saved.size(), c.size);
        EXPECT_EQ(saved.substr(0, c.savedStart.size()), c.savedStart);
    }
}

}  // namespace
}  // namespace korvane::test
