#include "cli/step_log.h"
#include "cli/log_texts.h"

namespace korvane {

namespace {

// The end of "\\server\share\" from start (the server's first character); npos when incomplete.
size_t AfterServerShare(const Str& path, size_t start) {
    size_t server = path.find(L'\\', start);
    if (server == Str::npos || server == start) return Str::npos;
    size_t share = path.find(L'\\', server + 1);
    if (share == Str::npos || share == server + 1) return Str::npos;
    return share + 1;
}

bool IsDriveRoot(const Str& path, size_t at) {
    if (path.size() < at + 3) return false;
    const wchar_t letter = path[at] | 0x20;
    return letter >= L'a' && letter <= L'z' && path[at + 1] == L':' && path[at + 2] == L'\\';
}

// value in exactly `digits` decimal digits, zero-padded
Str Digits(int value, int digits) {
    Str s(digits, L'0');
    for (int i = digits - 1; i >= 0 && value > 0; --i, value /= 10) s[i] = static_cast<wchar_t>(L'0' + value % 10);
    return s;
}

size_t RootLength(const Str& path) {
    if (IsDriveRoot(path, 0)) return 3;
    if (path.compare(0, 2, L"\\\\") != 0) return Str::npos;
    if (path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\\\.\\") == 0) {
        if (IsDriveRoot(path, 4)) return 7;
        if (path.size() >= 8 && AsciiUpper(path.substr(4, 4)) == L"UNC\\") return AfterServerShare(path, 8);
        return Str::npos;
    }
    return AfterServerShare(path, 2);
}

}  // namespace

Str StepLogLine(const LogTime& t, bool failure, const Str& text) {
    Str line = Digits(t.year, 4) + L"-" + Digits(t.month, 2) + L"-" + Digits(t.day, 2) + L" " + Digits(t.hour, 2) +
               L":" + Digits(t.minute, 2) + L":" + Digits(t.second, 2) + L" ";
    if (failure) line += logtext::kFailureMark;
    for (wchar_t c : text) line += c < 0x20 || c == 0x7F ? L' ' : c;
    return line + L"\r\n";
}

std::vector<Str> ParentFolders(const Str& fullPath) {
    std::vector<Str> folders;
    const size_t root = RootLength(fullPath);
    if (root == Str::npos || root >= fullPath.size() || fullPath.back() == L'\\') return folders;
    for (size_t j = root; j < fullPath.size(); ++j)
        if (fullPath[j] == L'\\' && fullPath[j - 1] != L'\\') folders.push_back(fullPath.substr(0, j));
    return folders;
}

}  // namespace korvane
