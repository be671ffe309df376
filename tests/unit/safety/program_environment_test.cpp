// The environment of every started program: the machine's variables without those that make a
// runtime load code, the system's own folders as PATH, PowerShell's own modules.
#include <gtest/gtest.h>

#include "safety/program_environment.h"
#include "machine.h"

namespace korvane::test {
namespace {

const Str kWin = L"C:\\Windows";
const Str kSys = L"C:\\Windows\\system32";

std::vector<std::string> Narrowed(const std::vector<Str>& entries) {
    std::vector<std::string> out;
    for (const Str& e : entries) out.push_back(Narrow(e));
    return out;
}

// The machine's variables as Windows gives them, with what an administrator (or an installer) may
// have added machine-wide: a writable folder early in PATH, a profiler, runtime settings.
TEST(ProgramEnvironment, MachineVariablesCleanedAndSorted) {
    const std::vector<Str> machine = {
        L"=C:=C:\\Users\\me",  // a shell's current directory, not a variable
        L"ALLUSERSPROFILE=C:\\ProgramData",
        L"ComSpec=C:\\Tools\\cmd.exe",
        L"COR_ENABLE_PROFILING=1",
        L"cor_profiler_path=C:\\Users\\Public\\p.dll",
        L"COMPlus_EnableDiagnostics=1",
        L"CORE=kept",  // not a COR_ variable
        L"NUMBER_OF_PROCESSORS=2",
        L"Path=C:\\Planted;C:\\Windows\\system32;C:\\Windows;C:\\Windows\\System32\\Wbem",
        L"PATHEXT=.COM;.EXE;.BAT;.CMD",
        L"PSModulePath=C:\\Users\\Public\\Modules;%ProgramFiles%\\WindowsPowerShell\\Modules",
        L"TEMP=D:\\Temp",  // the machine's own: kept
        L"TMP=D:\\Temp",
        L"USERPROFILE=C:\\Users\\Default",
        L"no equals sign",
    };
    EXPECT_EQ(Narrowed(ProgramEnvironment(machine, kWin, kSys)),
              (std::vector<std::string>{
                  "ALLUSERSPROFILE=C:\\ProgramData",
                  "ComSpec=C:\\Windows\\system32\\cmd.exe",
                  "CORE=kept",
                  "NUMBER_OF_PROCESSORS=2",
                  "Path=C:\\Windows\\system32;C:\\Windows;C:\\Windows\\system32\\Wbem;"
                  "C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\",
                  "PATHEXT=.COM;.EXE;.BAT;.CMD",
                  "PSModulePath=C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\Modules",
                  "SystemRoot=C:\\Windows",
                  "TEMP=D:\\Temp",
                  "TMP=D:\\Temp",
                  "USERPROFILE=C:\\Users\\Default",
                  "windir=C:\\Windows",
              }));
}

// Where the system could not give its variables, the started programs still find their system.
TEST(ProgramEnvironment, WithoutMachineVariablesTheSystemsOwn) {
    EXPECT_EQ(Narrowed(ProgramEnvironment({}, L"D:\\WINNT", L"D:\\WINNT\\System32")),
              (std::vector<std::string>{
                  "ComSpec=D:\\WINNT\\System32\\cmd.exe",
                  "Path=D:\\WINNT\\System32;D:\\WINNT;D:\\WINNT\\System32\\Wbem;"
                  "D:\\WINNT\\System32\\WindowsPowerShell\\v1.0\\",
                  "PSModulePath=D:\\WINNT\\System32\\WindowsPowerShell\\v1.0\\Modules",
                  "SystemRoot=D:\\WINNT",
                  "TEMP=D:\\WINNT\\TEMP",
                  "TMP=D:\\WINNT\\TEMP",
                  "windir=D:\\WINNT",
              }));
    // No system directory: no PATH at all rather than the machine's.
    const auto entries = Narrowed(ProgramEnvironment({L"Path=C:\\Planted"}, L"", L""));
    for (const auto& e : entries) EXPECT_NE(e.rfind("Path=", 0), 0u) << e;
}

TEST(ProgramEnvironment, BlockRoundTrip) {
    const std::vector<Str> entries = {L"A=1", L"Path=C:\\Windows"};
    const std::vector<wchar_t> block = EnvironmentBlock(entries);
    EXPECT_EQ(Str(block.begin(), block.end()), Str(L"A=1\0Path=C:\\Windows\0\0", 21));
    EXPECT_EQ(EnvironmentEntries(block.data()), entries);
    EXPECT_EQ(EnvironmentBlock({}), (std::vector<wchar_t>{L'\0', L'\0'}));
    EXPECT_TRUE(EnvironmentEntries(nullptr).empty());
}

}  // namespace
}  // namespace korvane::test
