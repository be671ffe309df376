// The registry editor jump: process matching, the Lastkey value and its failures.
#include <gtest/gtest.h>

#include "machine.h"

namespace korvane::test {
namespace {

const std::string &kLanguageKey = kLanguage, &kRegeditKey = kRegeditApplet;
const char* const kStartEditor = "start C:\\Windows\\regedit.exe | \"C:\\Windows\\regedit.exe\"";

TEST(KillProcessByName, MatchesTheFileNameIgnoringOnlyAsciiCase) {
    Machine w;
    Tuner& t = w.Started();
    w.processes.running = {
        {1, L"regedit.exe"},   {2, L"REGEDIT.EXE"},      {3, L"C:\\Windows\\REGEDIT.EXE"},   {4, L"regedit.exe.bak"},
        {5, L"myregedit.exe"}, {6, L"r\x0435gedit.exe"},  // Cyrillic е
        {7, L"C:regEdit.exe"}, {8, L"notepad.exe"},      {9, Str(L"regedit.exe\0junk", 16)}, {10, L"regedit.exe"},
    };
    t.KillProcessByName(L"regedit.exe");
    EXPECT_EQ(w.processes.terminated, (std::vector<std::uint32_t>{1, 2, 3, 7, 9, 10}));

    w.processes.terminated.clear();
    w.processes.running = {{1, L"ПРОГРАММА.EXE"}, {2, L"программа.exe"}, {3, L"D:\\программа.EXE"}};
    t.KillProcessByName(L"программа.exe");
    EXPECT_EQ(w.processes.terminated, (std::vector<std::uint32_t>{2, 3}));
}

struct LanguageCase {
    const char* name;
    int kind;  // 0: string value, 1: value missing, 2: key missing
    const wchar_t* value;
    const char* rootWord;
};
class LastkeyRoot : public ::testing::TestWithParam<LanguageCase> {};
TEST_P(LastkeyRoot, OnlyExactly0419IsRussian) {
    Machine w;
    if (GetParam().kind == 0) w.registry.SetString(kLanguageKey, "InstallLanguage", GetParam().value);
    if (GetParam().kind == 1) w.registry.CreateKey(kLanguageKey);
    w.Started().OpenRegistryEditorAt(Option::Indexing);
    EXPECT_EQ(Narrow(w.registry.String(kRegeditKey, "Lastkey")),
              std::string(GetParam().rootWord) + "\\HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\services\\WSearch");
}
INSTANTIATE_TEST_SUITE_P(Languages, LastkeyRoot,
                         ::testing::Values(LanguageCase{"Russian", 0, L"0419", "Компьютер"},
                                           LanguageCase{"NoLeadingZero", 0, L"419", "Computer"},
                                           LanguageCase{"English", 0, L"0409", "Computer"},
                                           LanguageCase{"ValueMissing", 1, nullptr, "Computer"},
                                           LanguageCase{"KeyMissing", 2, nullptr, "Computer"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& i) { return std::string(i.param.name); });

TEST(RegistryJump, EndsEditorsWritesLastkeyThenStartsTheEditor) {
    Machine w;
    w.registry.SetString(kLanguageKey, "InstallLanguage", L"0419");
    Tuner& t = w.Started();
    w.processes.running = {{40, L"regedit.exe"}, {41, L"explorer.exe"}};
    w.registry.accessSeen.clear();
    const bool before = t.plan().Ticked(Option::ClearPageFile);
    t.OpenRegistryEditorAt(Option::ClearPageFile);
    EXPECT_EQ(t.plan().Ticked(Option::ClearPageFile), before);
    EXPECT_EQ(w.journal, (std::vector<std::string>{"terminate 40", "reg create " + kRegeditKey,
                                                   "reg set " + kRegeditKey +
                                                       "\\Lastkey = sz "
                                                       "Компьютер\\HKEY_LOCAL_"
                                                       "MACHINE\\System\\CurrentControlSet\\Control\\Session "
                                                       "Manager\\Memory Management",
                                                   kStartEditor}));
    // read-only with the 64-bit view for the language, the full access rule for the editor's key
    EXPECT_EQ(w.registry.accessSeen, (std::vector<std::uint32_t>{0x20119, 0xF013F}));
    EXPECT_EQ(w.registry.openKeys(), 0);
}

TEST(RegistryJump, TheCommandOptionsHaveNoKeyToOpen) {
    Machine w;
    Tuner& t = w.Started();
    t.OpenRegistryEditorAt(Option::Trim);
    t.OpenRegistryEditorAt(Option::Hibernation);
    EXPECT_TRUE(w.journal.empty());
}

// Each of the twelve exactly, as the registry editor is sent to it: ClearPageFile's key spells
// "System" in mixed case, the others "SYSTEM".
TEST(RegistryJump, PathsOfTheOptions) {
    Machine w;
    Tuner& t = w.Started();
    const std::string mm =
        "\\HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
    const std::string prefetch = mm + "\\PrefetchParameters";
    const std::string fs = "\\HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\FileSystem";
    const std::vector<std::pair<Option, std::string>> paths = {
        {Option::Superfetch, prefetch},
        {Option::Prefetcher, prefetch},
        {Option::PagingExecutive, mm},
        {Option::SystemRestore, "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore"},
        {Option::Indexing, "\\HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\services\\WSearch"},
        {Option::SystemCache, mm},
        {Option::LayoutIni, "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OptimalLayout"},
        {Option::BootDefrag, "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction"},
        {Option::ShortNames, fs},
        {Option::DefragService, "\\HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\services\\defragsvc"},
        {Option::NtfsMemory, fs},
        {Option::ClearPageFile,
         "\\HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Memory Management"},
    };
    for (const auto& [option, path] : paths) {
        t.OpenRegistryEditorAt(option);
        EXPECT_EQ(Narrow(w.registry.String(kRegeditKey, "Lastkey")), "Computer" + path) << static_cast<int>(option);
    }
    EXPECT_EQ(w.Entries("start ").size(), paths.size());
    // Each path names the key that really holds the box's value in the registry.
    for (const OptionInfo& row : kCatalogue) {
        const Str path = JumpPath(row.option);
        const int n = static_cast<int>(row.option);
        if (row.option == Option::Trim || row.option == Option::Hibernation) {
            EXPECT_TRUE(path.empty());
            continue;
        }
        ASSERT_FALSE(path.empty()) << n;
        const std::string key = Narrow(path).substr(std::string("\\HKEY_LOCAL_MACHINE").size());
        EXPECT_TRUE(w.registry.HasKey("HKLM" + key)) << n;
    }
}

// The editors ended first stay ended; nothing is written or started after the failure.
TEST(RegistryJump, WrongLanguageTypeFails) {
    Machine w;
    w.registry.SetDword(kLanguageKey, "InstallLanguage", 0x419);
    Tuner& t = w.Started();
    w.processes.running = {{7, L"regedit.exe"}};
    try {
        t.OpenRegistryEditorAt(Option::PagingExecutive);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), L"Invalid data type for 'InstallLanguage'");
    }
    EXPECT_EQ(w.processes.terminated, std::vector<std::uint32_t>{7});
    EXPECT_FALSE(w.registry.Has(kRegeditKey, "Lastkey"));
    EXPECT_TRUE(w.Entries("start ").empty());
}

TEST(RegistryJump, UnwritableEditorKeyFails) {
    for (bool refuseOpen : {true, false}) {
        Machine w;
        Tuner& t = w.Started();
        if (refuseOpen)
            w.registry.refuseOpens.insert(kRegeditKey);
        else
            w.registry.refuseWrites.insert(kRegeditKey + "\\Lastkey");
        EXPECT_THROW(t.OpenRegistryEditorAt(Option::ShortNames), RegistryError);
        EXPECT_TRUE(w.Entries("start ").empty());
    }
}

// The editor's key belongs to the user, who can make it a registry link to a machine key: never
// written through one, whatever the link points at.
TEST(RegistryJump, AnEditorKeyThatIsARegistryLinkIsNeverWrittenThrough) {
    Machine w;
    w.registry.SetString("HKLM\\SOFTWARE\\Target", "Lastkey", L"untouched");
    Tuner& t = w.Started();
    w.registry.links.insert(kRegeditKey);
    try {
        t.OpenRegistryEditorAt(Option::ShortNames);
        ADD_FAILURE() << "no error";
    } catch (const RegistryError& e) {
        EXPECT_EQ(e.Message(), L"Failed to set data for 'Lastkey'");
    }
    EXPECT_TRUE(w.Entries("reg ").empty());
    EXPECT_TRUE(w.Entries("start ").empty());
    EXPECT_EQ(w.registry.String("HKLM\\SOFTWARE\\Target", "Lastkey"), L"untouched");
}

}  // namespace
}  // namespace korvane::test
