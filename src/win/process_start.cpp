#include "win/process_start.h"

#include "safety/program_environment.h"
#include "win/system_library.h"
#include "win/win_system.h"

namespace korvane::win {

// The environment the system makes for a user's token (CreateEnvironmentBlock, without inheriting
// this program's); with no token, the system's variables only. Empty when it cannot.
std::vector<Str> SystemMadeEnvironment(HANDLE token) {
    using Create = BOOL(WINAPI*)(LPVOID*, HANDLE, BOOL);
    using Destroy = BOOL(WINAPI*)(LPVOID);
    auto create = SystemFunction<Create>(L"userenv.dll", "CreateEnvironmentBlock");
    auto destroy = SystemFunction<Destroy>(L"userenv.dll", "DestroyEnvironmentBlock");
    std::vector<Str> entries;
    void* block = nullptr;
    if (create && destroy && create(&block, token, FALSE)) {
        entries = EnvironmentEntries(static_cast<const wchar_t*>(block));
        destroy(block);
    }
    return entries;
}

// The environment block of every program started elevated (program_environment.h), made once.
void* StartedEnvironment() {
    static std::vector<wchar_t> block = EnvironmentBlock(
        ProgramEnvironment(SystemMadeEnvironment(nullptr), WindowsDirectoryPath(), SystemDirectoryPath()));
    return block.data();
}

}  // namespace korvane::win
