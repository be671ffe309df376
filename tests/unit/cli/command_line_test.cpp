// The silent mode's command line: splitting as the C runtime does, the strict parse, the exit codes,
// and the pure parts of the step log.
#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "cli/step_log.h"

namespace korvane::test {
namespace {

using Words = std::vector<Str>;
using Mode = CommandLine::Mode;

// ---- splitting

struct SplitCase {
    Str line;
    Words words;
};
class SplitArgumentsTest : public ::testing::TestWithParam<SplitCase> {};
TEST_P(SplitArgumentsTest, FollowsTheCRuntime) { EXPECT_EQ(SplitArguments(GetParam().line), GetParam().words); }
INSTANTIATE_TEST_SUITE_P(
    Table, SplitArgumentsTest,
    ::testing::Values(SplitCase{L"", {L""}}, SplitCase{L"k.exe", {L"k.exe"}}, SplitCase{L"k.exe   \t ", {L"k.exe"}},
                      SplitCase{L" k.exe /save f",
                                {L"", L"k.exe", L"/save", L"f"}},  // a leading blank ends an empty name
                      // The program name: quotes group, backslashes are plain, even before a quote.
                      SplitCase{L"\"C:\\Program Files\\K\\Korvane x64.exe\" /save f",
                                {L"C:\\Program Files\\K\\Korvane x64.exe", L"/save", L"f"}},
                      SplitCase{L"C:\\\"Program Files\"\\k.exe", {L"C:\\Program Files\\k.exe"}},
                      SplitCase{L"\"C:\\dir\\\"k.exe a", {L"C:\\dir\\k.exe", L"a"}},
                      // Quoting and blanks in the other words.
                      SplitCase{L"k /apply \"C:\\My Files\\Save\"", {L"k", L"/apply", L"C:\\My Files\\Save"}},
                      SplitCase{L"k a\"b c\"d e", {L"k", L"ab cd", L"e"}}, SplitCase{L"k \"\" x", {L"k", L"", L"x"}},
                      SplitCase{L"k \"unterminated text", {L"k", L"unterminated text"}},
                      SplitCase{L"k \"a\"\"b\" c", {L"k", L"a\"b", L"c"}},  // "" inside quotes is a quote
                      SplitCase{L"k a\tb", {L"k", L"a", L"b"}},
                      // Backslashes: plain unless they precede a quote.
                      SplitCase{L"k C:\\a\\\\b\\", {L"k", L"C:\\a\\\\b\\"}},
                      SplitCase{L"k a\\\"b", {L"k", L"a\"b"}},          // 1 + quote: a literal quote
                      SplitCase{L"k a\\\\\"b c\"", {L"k", L"a\\b c"}},  // 2 + quote: one backslash, quote opens
                      SplitCase{L"k a\\\\\\\"b", {L"k", L"a\\\"b"}},    // 3 + quote: one backslash and a quote
                      SplitCase{L"k \"C:\\dir\\\\\" x", {L"k", L"C:\\dir\\", L"x"}},
                      // The classic trap: a folder ending in \" swallows the rest of the line.
                      SplitCase{L"k /save \"C:\\dir\\\" /log x", {L"k", L"/save", L"C:\\dir\" /log x"}}));

// ---- parsing

struct ParseCase {
    Words args;  // after the program name
    Mode mode;
    Str file;
    Str log;
};
std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
    for (const Str& a : c.args) os << StrToUtf8(a) << ' ';
    return os;
}
class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};
TEST_P(ParseCommandLineTest, ModeFileAndLog) {
    Words args{L"Korvane x64.exe"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CommandLine got = ParseCommandLine(args);
    EXPECT_EQ(got.mode, GetParam().mode);
    EXPECT_EQ(got.file, GetParam().file);
    EXPECT_EQ(got.log, GetParam().log);
    EXPECT_EQ(got.problem.empty(), got.mode != Mode::Invalid) << StrToUtf8(got.problem);
}
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{{}, Mode::Window, L"", L""}, ParseCase{{L"/save", L"C:\\s"}, Mode::Save, L"C:\\s", L""},
        ParseCase{{L"/Verify", L"s", L"/log", L"l"}, Mode::Verify, L"s", L"l"},
        ParseCase{{L"/restore"}, Mode::Restore, L"", L""},
        ParseCase{{L"/log", L"l", L"/RESTORE"}, Mode::Restore, L"", L"l"},
        // /restore takes option names, not a FILE; /verify needs one; only one action at a time.
        ParseCase{{L"/restore", L"s"}, Mode::Invalid, L"", L""}, ParseCase{{L"/verify"}, Mode::Invalid, L"", L""},
        ParseCase{{L"/verify", L"s", L"/apply", L"t"}, Mode::Invalid, L"", L""},
        ParseCase{{L"/restore", L"/save", L"t", L"/log", L"l"}, Mode::Invalid, L"", L"l"},
        ParseCase{{L"/verify", L"s", L"/verify", L"t"}, Mode::Invalid, L"", L""},
        ParseCase{{L"/APPLY", L"s"}, Mode::Apply, L"s", L""}, ParseCase{{L"/SaVe", L"s"}, Mode::Save, L"s", L""},
        ParseCase{{L"/?"}, Mode::Usage, L"", L""},
        // /log in every position, any case.
        ParseCase{{L"/log", L"l", L"/apply", L"s"}, Mode::Apply, L"s", L"l"},
        ParseCase{{L"/apply", L"s", L"/LOG", L"l"}, Mode::Apply, L"s", L"l"},
        ParseCase{{L"/log", L"C:\\x y\\l.txt", L"/save", L"s"}, Mode::Save, L"s", L"C:\\x y\\l.txt"},
        // A FILE may look like anything but a switch.
        ParseCase{{L"/save", L"-s"}, Mode::Save, L"-s", L""}, ParseCase{{L"/save", L"/?"}, Mode::Invalid, L"", L""},
        // Missing FILE: at the end, before a switch, or empty. The log survives when it was parsed.
        ParseCase{{L"/save"}, Mode::Invalid, L"", L""}, ParseCase{{L"/apply", L"/log", L"l"}, Mode::Invalid, L"", L"l"},
        ParseCase{{L"/apply", L"", L"/log", L"l"}, Mode::Invalid, L"", L"l"},
        ParseCase{{L"/apply", L"s", L"/log"}, Mode::Invalid, L"", L""},
        ParseCase{{L"/log", L"", L"/apply", L"s"}, Mode::Invalid, L"", L""},
        // Extra words, anywhere; the log still survives.
        ParseCase{{L"/save", L"s", L"t"}, Mode::Invalid, L"", L""},
        ParseCase{{L"s", L"/save", L"t"}, Mode::Invalid, L"", L""},
        ParseCase{{L"/apply", L"s", L"extra", L"/log", L"l"}, Mode::Invalid, L"", L"l"},
        // No word that starts with "/": the window, whatever the words (a dropped file, a link's).
        ParseCase{{L""}, Mode::Window, L"", L""}, ParseCase{{L"C:\\Users\\me\\notes.txt"}, Mode::Window, L"", L""},
        ParseCase{{L"-save", L"s"}, Mode::Window, L"", L""}, ParseCase{{L"a", L"b", L"c"}, Mode::Window, L"", L""},
        // Unknown switches: only "/" starts a switch.
        ParseCase{{L"/silent"}, Mode::Invalid, L"", L""},
        ParseCase{{L"-save", L"/save", L"s"}, Mode::Invalid, L"", L""},
        ParseCase{{L"/save:s"}, Mode::Invalid, L"", L""},
        ParseCase{{L"/log", L"l", L"/quiet", L"/apply", L"s"}, Mode::Invalid, L"", L"l"},
        // Conflicts and repeats.
        ParseCase{{L"/save", L"s", L"/apply", L"t"}, Mode::Invalid, L"", L""},
        ParseCase{{L"/save", L"s", L"/save", L"t"}, Mode::Invalid, L"", L""},
        ParseCase{{L"/log", L"a", L"/save", L"s", L"/log", L"b"}, Mode::Invalid, L"", L"a"},
        ParseCase{{L"/log", L"l"}, Mode::Invalid, L"", L"l"},
        // /? must stand alone.
        ParseCase{{L"/?", L"x"}, Mode::Invalid, L"", L""}, ParseCase{{L"/?", L"/?"}, Mode::Invalid, L"", L""},
        ParseCase{{L"/?", L"/save", L"s"}, Mode::Invalid, L"", L""},
        ParseCase{{L"/?", L"/log", L"l"}, Mode::Invalid, L"", L"l"}));

TEST(ParseCommandLine, ProblemNamesTheFirstFaultInRussian) {
    auto problem = [](Words args) {
        args.insert(args.begin(), L"k");
        return ParseCommandLine(args).problem;
    };
    EXPECT_EQ(problem({L"/Silent", L"/save", L"s", L"x"}), L"Неизвестный ключ \"/Silent\".");
    EXPECT_EQ(problem({L"/save", L"s", L"x"}), L"Лишний параметр \"x\".");
    EXPECT_EQ(problem({L"/log", L"l", L"/APPLY"}), L"После ключа /apply не указан файл.");
    EXPECT_EQ(problem({L"/log", L"a", L"/LOG", L"b"}), L"Ключ /log указан более одного раза.");
    EXPECT_EQ(problem({L"/apply", L"a", L"/save", L"b"}), L"Ключи /save и /apply нельзя указывать вместе.");
    EXPECT_EQ(problem({L"/restore", L"/verify", L"b"}), L"Ключи /verify и /restore нельзя указывать вместе.");
    EXPECT_EQ(problem({L"/log", L"l"}),
              L"Ключ /log указывается только вместе с /save, /apply, /verify, /restore или /report.");
    EXPECT_EQ(problem({L"/verify", L"v", L"/anydrive"}), L"Ключ /anydrive указывается только вместе с /apply.");
    EXPECT_EQ(problem({L"/report", L"r", L"/apply", L"a"}), L"Ключи /apply и /report нельзя указывать вместе.");
    EXPECT_EQ(problem({L"/report"}), L"После ключа /report не указан файл.");
    EXPECT_EQ(problem({L"/log", L"l", L"/?"}), L"Ключ /? указывается без других параметров.");
}

// /dsc takes its operation as its word; /whatif only with set. A bad line with /dsc says so, so
// that the program answers on standard error instead of a box.
TEST(ParseCommandLine, DscOperationsAndWhatIf) {
    using Op = CommandLine::DscOperation;
    struct Case {
        Words args;
        bool valid;
        Op operation;
        bool whatIf;
    };
    for (const Case& c : std::vector<Case>{{{L"/dsc", L"get"}, true, Op::Get, false},
                                           {{L"/DSC", L"Test"}, true, Op::Test, false},
                                           {{L"/dsc", L"export", L"/log", L"l"}, true, Op::Export, false},
                                           {{L"/dsc", L"set"}, true, Op::Set, false},
                                           {{L"/whatif", L"/dsc", L"SET"}, true, Op::Set, true},
                                           {{L"/dsc", L"set", L"/WhatIf"}, true, Op::Set, true},
                                           {{L"/dsc", L"get", L"/whatif"}, false, Op::Get, false},
                                           {{L"/dsc", L"test", L"/whatif"}, false, Op::Get, false},
                                           {{L"/whatif", L"/dsc", L"export"}, false, Op::Get, false},
                                           {{L"/dsc", L"set", L"/whatif", L"/whatif"}, false, Op::Set, false},
                                           {{L"/dsc", L"delete"}, false, Op::Get, false},
                                           {{L"/dsc"}, false, Op::Get, false},
                                           {{L"/dsc", L"get", L"x"}, false, Op::Get, false},
                                           {{L"/dsc", L"get", L"/verify", L"f"}, false, Op::Get, false},
                                           {{L"/save", L"f", L"/whatif"}, false, Op::Get, false}}) {
        Words args{L"k"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandLine got = ParseCommandLine(args);
        const std::string line = StrToUtf8(args.back());
        EXPECT_EQ(got.mode == Mode::Dsc, c.valid) << line;
        EXPECT_EQ(got.mode == Mode::Invalid, !c.valid) << line;
        if (c.valid) EXPECT_EQ(got.operation, c.operation) << line;
        if (c.valid) EXPECT_EQ(got.whatIf, c.whatIf) << line;
        EXPECT_EQ(got.dsc, c.args[0] != L"/save") << line;
    }
    EXPECT_EQ(ParseCommandLine({L"k", L"/dsc", L"frob"}).problem,
              L"Неизвестная операция \"frob\" ключа /dsc: нужна get, test, set или export.");
    EXPECT_EQ(ParseCommandLine({L"k", L"/dsc", L"get", L"/whatif"}).problem,
              L"Ключ /whatif указывается только с /dsc set.");
}

// /restore's word names the options to give back, by /report's names in any case, each once.
TEST(ParseCommandLine, RestoreNamesTheOptionsByTheirPropertyNames) {
    struct Case {
        Words args;
        std::vector<Option> options;  // empty: the whole way back
        const char* problem;          // nullptr: valid
    };
    const char* const unknown =
        "Неизвестное имя опции \"nonsense\" после /restore: имена те же, что в отчёте /report (trim, superfetchOff, "
        "prefetcherOff, kernelInMemory, largeSystemCache, ntfsMemoryUnlimited, bootDefragOff, layoutIniOff, "
        "shortNamesOff, indexingOff, hibernationOff, systemRestoreOff, defragServiceOff, pageFileClearingOff).";
    const char* const empty = "Пустое имя опции после /restore: имена разделяются одной запятой, без пробелов.";
    for (const Case& c : std::vector<Case>{
             {{L"/restore"}, {}, nullptr},
             {{L"/restore", L"superfetchOff,indexingOff"}, {Option::Superfetch, Option::Indexing}, nullptr},
             {{L"/log", L"l", L"/RESTORE", L"TRIM"}, {Option::Trim}, nullptr},
             {{L"/restore", L"pageFileClearingOff", L"/log", L"l"}, {Option::ClearPageFile}, nullptr},
             {{L"/restore", L"nonsense"}, {}, unknown},
             {{L"/restore", L"trim,superfetchOff,Trim"},
              {},
              "Опция \"Trim\" названа после /restore более одного раза."},
             {{L"/restore", L"trim,"}, {}, empty},
             {{L"/restore", L",trim"}, {}, empty},
             {{L"/restore", L"trim,,indexingOff"}, {}, empty},
             {{L"/restore", L""}, {}, empty},
             {{L"/restore", L"trim", L"indexingOff"}, {}, "Лишний параметр \"indexingOff\"."},
         }) {
        Words args{L"k"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandLine got = ParseCommandLine(args);
        const std::string line = StrToUtf8(c.args.size() > 1 ? c.args[1] : c.args[0]);
        if (c.problem) {
            EXPECT_EQ(got.mode, Mode::Invalid) << line;
            EXPECT_EQ(StrToUtf8(got.problem), c.problem) << line;
            continue;
        }
        EXPECT_EQ(got.mode, Mode::Restore) << line << ": " << StrToUtf8(got.problem);
        EXPECT_EQ(got.restoreNamed, !c.options.empty()) << line;
        for (const OptionInfo& row : kCatalogue)
            EXPECT_EQ(got.restoreOptions.Has(row.option),
                      std::find(c.options.begin(), c.options.end(), row.option) != c.options.end())
                << line << " " << row.property;
    }
}

TEST(ParseCommandLine, ReportAndAnyDrive) {
    const CommandLine report = ParseCommandLine({L"k", L"/REPORT", L"inv.json", L"/log", L"l"});
    EXPECT_EQ(report.mode, Mode::Report);
    EXPECT_EQ(report.file, L"inv.json");
    EXPECT_FALSE(report.anyDrive);
    const CommandLine apply = ParseCommandLine({L"k", L"/AnyDrive", L"/apply", L"f"});
    EXPECT_EQ(apply.mode, Mode::Apply);
    EXPECT_EQ(apply.file, L"f");
    EXPECT_TRUE(apply.anyDrive);
    EXPECT_FALSE(ParseCommandLine({L"k", L"/apply", L"f"}).anyDrive);
}

// Started through CreateProcess without an application name, from a folder with blanks, the
// program's own path stands unquoted at the start: it is not the arguments.
TEST(SplitArguments, AnUnquotedProgramPathWithBlanksIsTheProgramName) {
    const Str program = L"C:\\Program Files\\Korvane\\Korvane x64.exe";
    EXPECT_EQ(SplitArguments(L"C:\\Program Files\\Korvane\\Korvane x64.exe", program), Words{program});
    EXPECT_EQ(SplitArguments(L"c:\\program files\\korvane\\KORVANE X64.EXE /verify f", program),
              (Words{program, L"/verify", L"f"}));
    EXPECT_EQ(ParseCommandLine(SplitArguments(L"C:\\Program Files\\Korvane\\Korvane x64.exe", program)).mode,
              Mode::Window);
    // Another program's path, or the path as the beginning of a longer name, splits as usual.
    EXPECT_EQ(SplitArguments(L"C:\\Program Files\\Korvane\\Korvane x64.exe.bak x", program),
              (Words{L"C:\\Program", L"Files\\Korvane\\Korvane", L"x64.exe.bak", L"x"}));
    EXPECT_EQ(SplitArguments(L"\"" + program + L"\" /restore", program), (Words{program, L"/restore"}));
}

TEST(ParseCommandLine, WorksOnWhatSplitArgumentsGives) {
    const CommandLine c = ParseCommandLine(
        SplitArguments(L"\"C:\\K v2\\Korvane x64.exe\" /Apply \"\\\\srv\\share\\Save\" /log C:\\l.txt"));
    EXPECT_EQ(c.mode, Mode::Apply);
    EXPECT_EQ(c.file, L"\\\\srv\\share\\Save");
    EXPECT_EQ(c.log, L"C:\\l.txt");
}

// ---- exit codes: the Windows Installer values that deployment tools act on

TEST(ExitCodes, AreTheWindowsInstallerValuesAndTheUsageListsEach) {
    const std::pair<ExitCode, int> codes[] = {
        {ExitCode::Success, 0},
        {ExitCode::Differs, 1},
        {ExitCode::RestartRequired, 3010},
        {ExitCode::Usage, 1639},
        {ExitCode::AnotherInstance, 1618},
        {ExitCode::UnsupportedPlatform, 1633},
        {ExitCode::DirectoryNotWritable, 1632},
        {ExitCode::FileUnreadable, 1619},
        {ExitCode::FileDamaged, 1620},
        {ExitCode::Failed, 1603},
    };
    // Both programs' usage: the window's opens with what a start without a switch does there, the
    // console program's with its own (no window; the usage; exit 0 for /?).
    for (const Str& usage : {UsageText(), ConsoleUsageText()}) {
        for (const auto& [code, value] : codes) {
            EXPECT_EQ(static_cast<int>(code), value);
            EXPECT_NE(usage.find(L"\n" + std::to_wstring(value) + L" — "), Str::npos) << value;
        }
        for (const wchar_t* sw : {L"/save ФАЙЛ", L"/apply ФАЙЛ", L"/verify ФАЙЛ", L"/restore", L"/log ФАЙЛ", L"/?"})
            EXPECT_NE(usage.find(sw), Str::npos);
    }
    EXPECT_EQ(UsageText().find(L"Запуск без ключей"), 0u);
    EXPECT_EQ(UsageText().find(L"Korvane x64.com"), Str::npos);
    EXPECT_EQ(ConsoleUsageText().find(L"Консольная программа (Korvane x64.com"), 0u);
    EXPECT_NE(ConsoleUsageText().find(L"1639 — неверная командная строка или её запуск без ключей;"), Str::npos);
    EXPECT_NE(ConsoleUsageText().find(L"0 — выполнено; для /verify: система совпадает с ФАЙЛОМ; /? консольной"),
              Str::npos);
}

// ---- step log lines

TEST(StepLogLine, StampsPadsAndKeepsOneLinePerStep) {
    EXPECT_EQ(StepLogLine({2024, 3, 9, 7, 5, 1}, false, L"Состояние записано в \"C:\\s\"."),
              L"2024-03-09 07:05:01 Состояние записано в \"C:\\s\".\r\n");
    EXPECT_EQ(StepLogLine({2025, 12, 31, 23, 59, 59}, true, L"a\r\nb\tc"), L"2025-12-31 23:59:59 ОШИБКА: a  b c\r\n");
}

// A run whose log lost a line cannot report "done": only its own failure codes survive.
TEST(WithLogLost, EveryOutcomeThatSaysDoneBecomesAFailure) {
    const std::pair<ExitCode, ExitCode> cases[] = {
        {ExitCode::Success, ExitCode::Failed},
        {ExitCode::RestartRequired, ExitCode::Failed},
        {ExitCode::Differs, ExitCode::Failed},
        {ExitCode::Failed, ExitCode::Failed},
        {ExitCode::FileUnreadable, ExitCode::FileUnreadable},
        {ExitCode::FileDamaged, ExitCode::FileDamaged},
        {ExitCode::AnotherInstance, ExitCode::AnotherInstance},
        {ExitCode::Usage, ExitCode::Usage},
    };
    for (const auto& [code, want] : cases) EXPECT_EQ(WithLogLost(code), want) << static_cast<int>(code);
}

}  // namespace
}  // namespace korvane::test
