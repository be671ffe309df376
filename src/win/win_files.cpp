#include "win/win_files.h"

#include "win/error_text.h"
#include "win/file_walk.h"

namespace korvane::win {

bool WinFiles::FileExists(const Str& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool WinFiles::PathExists(const Str& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

// A bare name in the working folder, as the folder's own handle reaches it; false when the folder
// cannot be had.
template <class F> bool InWorkingFolder(const Str& name, F step) {
    WinPathWalk steps;
    Walked walked;
    Str inFolder, reason;
    if (!WalkToFileFolder(steps, name, false, &walked, &inFolder, &reason)) return false;
    WinFolderReplace folder(reinterpret_cast<HANDLE>(walked.Folder()));
    const bool ok = step(folder, inFolder);
    ReleaseWalk(steps, &walked);
    return ok;
}

}  // namespace

bool WinFiles::CreateNewEmptyFile(const Str& path) {
    // The working folder's probe: made in the folder itself, and a link under the name counts as
    // taken, never followed.
    if (IsBareName(path))
        return InWorkingFolder(path, [](WinFolderReplace& folder, const Str& name) {
            FileReplaceSteps::Handle file = 0;
            if (folder.CreateNew(name, &file) != FileReplaceSteps::Created::Yes) return false;
            folder.Close(file);
            return true;
        });
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

bool WinFiles::DeleteFile(const Str& path) {
    // The name itself: a link is deleted, never what it points at.
    if (IsBareName(path))
        return InWorkingFolder(path, [](WinFolderReplace& folder, const Str& name) { return folder.Remove(name); });
    return DeleteFileW(path.c_str()) != FALSE;
}

std::optional<Str> WinFiles::FindFirstName(const Str& path) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(path.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(h);
    return Str(fd.cFileName);
}

bool WinFiles::ReadAll(const Str& path, std::size_t maxBytes, Bytes* out, Str* reason) {
    out->clear();
    // Through no link, neither on the way nor under the name; a disk file only.
    WinPathWalk steps;
    Walked walked;
    if (!OpenFileByWalk(steps, path, PathWalkSteps::Access::Read, &walked, reason)) return false;
    HANDLE h = reinterpret_cast<HANDLE>(walked.file);
    bool ok = true;
    std::uint8_t buf[65536];
    while (out->size() < maxBytes) {
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof buf, maxBytes - out->size()));
        if (!ReadFile(h, buf, want, &got, nullptr)) {
            if (reason) *reason = SystemErrorText(GetLastError());
            ok = false;
            break;
        }
        if (got == 0) break;
        out->insert(out->end(), buf, buf + got);
    }
    ReleaseWalk(steps, &walked);
    return ok;
}

bool WinFiles::WriteAll(const Str& path, const Bytes& data, Str* reason) {
    // The folder is held while the new file is made in it and takes the name over.
    WinPathWalk steps;
    Walked walked;
    Str name;
    if (!WalkToFileFolder(steps, path, false, &walked, &name, reason)) return false;
    WinFolderReplace replace(reinterpret_cast<HANDLE>(walked.Folder()));
    const bool ok = ReplaceFileContent(replace, name, data, reason);
    ReleaseWalk(steps, &walked);
    return ok;
}

unsigned WinFiles::AnsiCodePage() { return GetACP(); }

Str WinFiles::FromCodePage(unsigned codePage, const Bytes& bytes) {
    if (bytes.empty()) return Str();
    const char* src = reinterpret_cast<const char*>(bytes.data());
    int n = MultiByteToWideChar(codePage, 0, src, static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return Str();
    Str s(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, src, static_cast<int>(bytes.size()), &s[0], n);
    return s;
}

Bytes WinFiles::ToCodePage(unsigned codePage, const Str& text) {
    if (text.empty()) return Bytes();
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return Bytes();
    Bytes b(static_cast<size_t>(n));
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<char*>(b.data()), n,
                        nullptr, nullptr);
    return b;
}

}  // namespace korvane::win
