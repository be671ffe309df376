// The registry class: opens, typed reads and writes with their error texts, and multi-string values.
#include <gtest/gtest.h>

#include "engine/registry.h"
#include "machine.h"

namespace korvane::test {
namespace {

const char* const kKey = "HKLM\\SOFTWARE\\Test";

struct Reg : ::testing::Test {
    Journal journal;
    FakeRegistry fake{journal};
    RegistryKey reg{fake};

    // Message of the registry error that work raises; empty when none.
    template <class F> std::string ErrorOf(F&& work) {
        try {
            work();
        } catch (const RegistryError& e) {
            return Narrow(e.Message());
        }
        return "";
    }
};

TEST_F(Reg, LeadingBackslashIsStrippedAndCreationOnlyWhenAsked) {
    EXPECT_FALSE(reg.OpenKey(L"\\SOFTWARE\\Test", false));
    EXPECT_FALSE(fake.HasKey(kKey));
    EXPECT_TRUE(reg.OpenKey(L"\\SOFTWARE\\Test", true));
    EXPECT_TRUE(fake.HasKey(kKey));
    EXPECT_TRUE(reg.OpenKeyReadOnly(L"\\SOFTWARE\\Test"));
    EXPECT_TRUE(reg.OpenKeyReadOnly(L"SOFTWARE\\Test"));
    EXPECT_EQ(fake.opened.back(), "HKLM\\SOFTWARE\\Test");
}

TEST_F(Reg, ReadOnlyOpensKeepThe64BitViewAndOthersUseTheAccessRule) {
    fake.CreateKey(kKey);
    reg.OpenKeyReadOnly(L"SOFTWARE\\Test");
    reg.OpenKey(L"SOFTWARE\\Test", false);
    reg.OpenKey(L"SOFTWARE\\Other", true);
    RegistryKey user(fake, RootKey::CurrentUser);
    user.OpenKey(L"Software\\X", true);
    EXPECT_EQ(fake.accessSeen, (std::vector<std::uint32_t>{0x20119, 0xF013F, 0xF013F, 0xF013F}));
    EXPECT_TRUE(fake.HasKey("HKCU\\Software\\X"));
}

TEST_F(Reg, KeysAreClosedByCloseKeyAnotherOpenAndTheDestructor) {
    fake.CreateKey(kKey);
    {
        RegistryKey r(fake);
        r.OpenKey(L"SOFTWARE\\Test", false);
        r.OpenKey(L"SOFTWARE\\Test", false);
        EXPECT_EQ(fake.openKeys(), 1);
        EXPECT_FALSE(r.OpenKey(L"SOFTWARE\\Missing", false));  // a failed open keeps the current key
        EXPECT_EQ(fake.openKeys(), 1);
        EXPECT_FALSE(r.ValueExists(L"D"));
        fake.SetDword(kKey, "D", 1);
        EXPECT_TRUE(r.ValueExists(L"D"));
        r.CloseKey();
        r.CloseKey();
        EXPECT_EQ(fake.openKeys(), 0);
        r.OpenKey(L"SOFTWARE\\Test", false);
    }
    EXPECT_EQ(fake.openKeys(), 0);
}

TEST_F(Reg, IntegerReadsAndTheirErrors) {
    fake.SetDword(kKey, "Dword", 0xFFFFFFFF);
    fake.SetString(kKey, "Short", L"1");        // 4 bytes: fits, wrong type
    fake.SetString(kKey, "Long", L"disabled");  // does not fit the integer's buffer
    fake.SetRaw(kKey, "Binary", kRegBinary, Bytes{1, 0, 0, 0});
    reg.OpenKeyReadOnly(L"SOFTWARE\\Test");
    EXPECT_EQ(reg.ReadInteger(L"Dword"), -1);
    EXPECT_EQ(ErrorOf([&] { reg.ReadInteger(L"Missing"); }), "Failed to get data for 'Missing'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadInteger(L"Short"); }), "Invalid data type for 'Short'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadInteger(L"Binary"); }), "Invalid data type for 'Binary'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadInteger(L"Long"); }), "Failed to get data for 'Long'");
}

TEST_F(Reg, StringReadsAndTheirErrors) {
    fake.SetString(kKey, "Sz", L"Привет");
    fake.SetString(kKey, "Expand", L"%SystemRoot%", kRegExpandSz);
    fake.SetString(kKey, "Empty", L"");
    fake.SetDword(kKey, "Dword", 7);
    fake.SetMulti(kKey, "Multi", {L"a"});
    fake.SetRaw(kKey, "NoTerminator", kRegSz, Bytes{'N', 0});
    fake.SetRaw(kKey, "OneByte", kRegBinary, Bytes{'N'});
    fake.SetRaw(kKey, "NoBytes", kRegBinary, Bytes{});
    reg.OpenKeyReadOnly(L"SOFTWARE\\Test");
    EXPECT_EQ(reg.ReadString(L"Sz"), L"Привет");
    EXPECT_EQ(reg.ReadString(L"Expand"), L"%SystemRoot%");
    EXPECT_EQ(reg.ReadString(L"Empty"), L"");
    EXPECT_EQ(reg.ReadString(L"Missing"), L"");
    EXPECT_EQ(reg.ReadString(L"NoTerminator"), L"N");
    EXPECT_EQ(ErrorOf([&] { reg.ReadString(L"Dword"); }), "Invalid data type for 'Dword'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadString(L"Multi"); }), "Invalid data type for 'Multi'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadString(L"OneByte"); }), "Invalid data type for 'OneByte'");
    EXPECT_EQ(reg.ReadString(L"NoBytes"), L"");  // nothing to read, nothing to judge
}

TEST_F(Reg, WritesAndRefusedWrites) {
    reg.OpenKey(L"SOFTWARE\\Test", true);
    reg.WriteInteger(L"I", 4);
    reg.WriteString(L"S", L"N");
    EXPECT_EQ(fake.Dword(kKey, "I"), 4u);
    EXPECT_EQ(fake.Get(kKey, "S")->type, kRegSz);
    EXPECT_EQ(fake.Get(kKey, "S")->data, (Bytes{'N', 0, 0, 0}));
    fake.refuseWrites = {std::string(kKey) + "\\I", std::string(kKey) + "\\S"};
    EXPECT_EQ(ErrorOf([&] { reg.WriteInteger(L"I", 1); }), "Failed to set data for 'I'");
    EXPECT_EQ(ErrorOf([&] { reg.WriteString(L"S", L"Y"); }), "Failed to set data for 'S'");
    EXPECT_EQ(fake.Dword(kKey, "I"), 4u);
    reg.CloseKey();
    EXPECT_EQ(ErrorOf([&] { reg.WriteInteger(L"Other", 1); }), "Failed to set data for 'Other'");  // no key open
}

TEST_F(Reg, ValueTestsAndDeletion) {
    fake.SetDword(kKey, "V", 1);
    fake.CreateKey(std::string(kKey) + "\\B");
    fake.CreateKey(std::string(kKey) + "\\A");
    std::vector<Str> names{L"stale"};
    reg.GetKeyNames(names);  // no key open
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(reg.ValueExists(L"V"));
    EXPECT_EQ(reg.GetDataSize(L"V"), -1);
    reg.OpenKey(L"SOFTWARE\\Test", false);
    EXPECT_TRUE(reg.ValueExists(L"V"));
    EXPECT_EQ(reg.GetDataSize(L"V"), 4);
    reg.GetKeyNames(names);
    EXPECT_EQ(names, (std::vector<Str>{L"B", L"A"}));  // as the registry lists them
    EXPECT_TRUE(reg.DeleteValue(L"V"));
    EXPECT_FALSE(reg.DeleteValue(L"V"));
    EXPECT_FALSE(reg.ValueExists(L"V"));
}

// Windows finds a key whatever the case of its letters, but the restore script, the log and the
// registry editor show the program's own text: the journal names a key as the program opened it,
// not as it was first created.
TEST_F(Reg, AKeyIsFoundInAnyCaseAndJournalledAsOpened) {
    fake.SetDword("HKLM\\software\\TEST", "V", 1);
    fake.CreateKey("HKLM\\software\\TEST\\Sub");
    reg.OpenKey(L"SOFTWARE\\Test", false);
    reg.WriteInteger(L"V", 2);
    reg.DeleteValue(L"V");
    reg.OpenKey(L"SOFTWARE\\Test\\SUB\\New", true);
    EXPECT_EQ(journal, (Journal{"reg set HKLM\\SOFTWARE\\Test\\V = dword 2", "reg delete HKLM\\SOFTWARE\\Test\\V",
                                "reg create HKLM\\SOFTWARE\\Test\\SUB\\New"}));
    std::vector<Str> names;
    reg.OpenKey(L"SOFTWARE\\TEST", false);
    reg.GetKeyNames(names);
    EXPECT_EQ(names, std::vector<Str>{L"Sub"});  // a subkey keeps the name it was created with
}

// ---- multi-string values

Bytes Units(std::initializer_list<unsigned> units) {
    Bytes b;
    for (unsigned u : units) {
        b.push_back(static_cast<std::uint8_t>(u));
        b.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return b;
}

struct DecodeCase {
    const char* what;
    Bytes data;
    std::vector<Str> items;
};

TEST(MultiString, DecodesEveryZeroUnitAsTheEndOfAnItem) {
    const std::vector<DecodeCase> cases = {
        {"two items and the closing zero", Units({'A', 0, 'B', 0, 0}), {L"A", L"B", L""}},
        {"lone zero", Units({0}), {L""}},
        {"two zeros", Units({0, 0}), {L"", L""}},
        {"no terminator", Units({'A', 'B'}), {}},
        {"units after the last zero are dropped", Units({'A', 0, 'B'}), {L"A"}},
        {"embedded empty item", Units({'A', 0, 0, 'B', 0, 0}), {L"A", L"", L"B", L""}},
        {"nothing", Bytes{}, {}},
        {"odd byte count", Bytes{'A', 0, 0, 0, 'B'}, {L"A"}},
        {"odd byte count, lone byte", Bytes{0}, {}},
        {"Cyrillic and a unit above 0xFF", Units({0x0444, 0x2603, 0}), {L"ф\u2603"}},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeMultiString(c.data.data(), c.data.size()), c.items) << c.what;
}

TEST(MultiString, EncodesEachItemWithItsZeroAndOneClosingZero) {
    EXPECT_EQ(EncodeMultiString({}), Units({0}));
    EXPECT_EQ(EncodeMultiString({L"x"}), Units({'x', 0, 0}));
    EXPECT_EQ(EncodeMultiString({L"A", L"B"}), Units({'A', 0, 'B', 0, 0}));
    EXPECT_EQ(EncodeMultiString({L"A", L"", L"B"}), Units({'A', 0, 0, 'B', 0, 0}));
    EXPECT_EQ(EncodeMultiString({L"ф"}), Units({0x0444, 0, 0}));
}

struct MultiReg : Reg {
    MultiReg() { fake.CreateKey(kKey); }
    std::vector<Str> Read(const Bytes& data, std::uint32_t type = kRegMultiSz) {
        fake.SetRaw(kKey, "V", type, data);
        reg.OpenKey(L"SOFTWARE\\Test", false);
        return reg.ReadStringList(L"V");
    }
};

TEST_F(MultiReg, ReadsTheStoredItems) {
    EXPECT_EQ(Read(Units({'A', 0, 'B', 0, 0})), (std::vector<Str>{L"A", L"B", L""}));
    EXPECT_EQ(Read(Units({0})), std::vector<Str>{L""});
    EXPECT_EQ(Read(Bytes{'C', 0, 0, 0, 0x41}), std::vector<Str>{L"C"});
}

TEST_F(MultiReg, NothingToReadGivesAnEmptyList) {
    EXPECT_TRUE(Read(Bytes{}).empty());  // 0 bytes
    reg.OpenKey(L"SOFTWARE\\Test", false);
    EXPECT_TRUE(reg.ReadStringList(L"Missing").empty());
    reg.CloseKey();
    EXPECT_TRUE(reg.ReadStringList(L"V").empty());  // no key open
}

TEST_F(MultiReg, OtherTypesAreRefusedWithTheValueName) {
    for (std::uint32_t type : {kRegSz, kRegDword, kRegExpandSz, kRegBinary}) {
        EXPECT_EQ(ErrorOf([&] { Read(Units({'A', 0, 0}), type); }), "Error RegistryExt Invalid RegType on V") << type;
    }
}

TEST_F(MultiReg, HugeValueIsReadWhole) {
    std::vector<Str> items;
    for (int i = 0; i < 2000; ++i) items.push_back(Str(300, static_cast<wchar_t>(L'a' + i % 26)));
    fake.SetMulti(kKey, "V", items);
    reg.OpenKey(L"SOFTWARE\\Test", false);
    std::vector<Str> got = reg.ReadStringList(L"V");
    items.push_back(L"");
    EXPECT_EQ(got, items);
}

// A value that grows between the size query and the read.
struct GrowingRegistry : FakeRegistry {
    using FakeRegistry::FakeRegistry;
    long QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override {
        if (data) SetMulti(kKey, "V", {L"a much longer item than before"});
        return FakeRegistry::QueryValue(key, name, type, data, size);
    }
};

TEST(MultiStringRead, ValueThatGrewFailsToRead) {
    Journal journal;
    GrowingRegistry fake(journal);
    fake.SetMulti(kKey, "V", {L"a"});
    RegistryKey reg(fake);
    reg.OpenKey(L"SOFTWARE\\Test", false);
    try {
        reg.ReadStringList(L"V");
        FAIL() << "no error";
    } catch (const RegistryError& e) {
        EXPECT_EQ(e.Message(), L"Error RegistryExt Get Data Failed on V");
    }
}

}  // namespace
}  // namespace korvane::test
