#include "engine/path_form.h"

namespace korvane {

namespace {

bool StartsWith(const Str& s, const wchar_t* prefix) { return s.compare(0, Str(prefix).size(), prefix) == 0; }

const wchar_t* const kDevice = L"путь к устройству или тому не принимается, только к файлу на диске";

}  // namespace

bool IsDriveRootAt(const Str& path, size_t at) {
    if (path.size() < at + 3) return false;
    const wchar_t letter = path[at] | 0x20;
    return letter >= L'a' && letter <= L'z' && path[at + 1] == L':' && path[at + 2] == L'\\';
}

bool IsLocalDevicePrefix(const Str& path) { return StartsWith(path, L"\\\\.\\") || StartsWith(path, L"\\\\?\\"); }
bool IsUncAfterPrefix(const Str& path) { return path.size() >= 8 && AsciiUpper(path.substr(4, 4)) == L"UNC\\"; }

std::optional<Str> DevicePathRefusal(const Str& path) {
    // "\??\" is the object manager's own spelling of the same namespace.
    if (StartsWith(path, L"\\??\\")) return Str(kDevice);
    if (!IsLocalDevicePrefix(path) || IsDriveRootAt(path, 4) || IsUncAfterPrefix(path)) return std::nullopt;
    return Str(kDevice);
}

}  // namespace korvane
