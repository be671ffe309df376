#include "engine/hidden_command.h"

namespace korvane {

HiddenCommand InterpreterCommand(const Str& systemDirectory, const Str& parameters) {
    Str cmd = systemDirectory + L"\\cmd.exe";
    return {cmd, L"\"" + cmd + L"\" /d " + parameters, systemDirectory};
}

bool CommandSucceeded(const Str& commandLine, std::uint32_t exitCode) {
    if (exitCode == 0) return true;
    auto asks = [&](const wchar_t* what) { return commandLine.find(Str(L" /d /c sc ") + what + L" ") != Str::npos; };
    constexpr std::uint32_t kServiceNotActive = 1062, kServiceAlreadyRunning = 1056;
    return (exitCode == kServiceNotActive && asks(L"stop")) || (exitCode == kServiceAlreadyRunning && asks(L"start"));
}
}  // namespace korvane
