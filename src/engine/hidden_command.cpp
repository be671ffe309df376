#include "engine/hidden_command.h"

namespace korvane {

HiddenCommand InterpreterCommand(const Str& systemDirectory, const Str& parameters) {
    Str cmd = systemDirectory + L"\\cmd.exe";
    return {cmd, L"\"" + cmd + L"\" /d " + parameters, systemDirectory};
}

}  // namespace korvane
