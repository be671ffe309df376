#include "win/file_walk.h"

#include <aclapi.h>
#include <winternl.h>

#include <algorithm>

#include "win/error_text.h"

namespace korvane::win {

namespace {

// NT's own options of NtCreateFile (ntifs.h), which the Win32 headers leave out.
constexpr ULONG kFileOpenReparsePoint = 0x00200000;
constexpr ULONG kFileSynchronousIo = 0x00000020;  // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kFileDirectory = 0x00000001;      // FILE_DIRECTORY_FILE
constexpr ULONG kFileNonDirectory = 0x00000040;   // FILE_NON_DIRECTORY_FILE
constexpr ULONG kOpen = 1, kCreate = 2, kOpenIf = 3;
constexpr ULONG kFileRenameInformation = 10, kFileStreamInformation = 22;
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kNotADirectory = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS kIsADirectory = static_cast<NTSTATUS>(0xC00000BA);

// ntdll is in every process: nothing is searched for.
struct Nt {
    using CreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                          ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    using InformationFn = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
    using ErrorFn = ULONG(NTAPI*)(NTSTATUS);
    Nt() {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        auto get = [&](const char* name) {
            return ntdll ? reinterpret_cast<void*>(GetProcAddress(ntdll, name)) : nullptr;
        };
        createFile = reinterpret_cast<CreateFileFn>(get("NtCreateFile"));
        setInformation = reinterpret_cast<InformationFn>(get("NtSetInformationFile"));
        queryInformation = reinterpret_cast<InformationFn>(get("NtQueryInformationFile"));
        toError = reinterpret_cast<ErrorFn>(get("RtlNtStatusToDosError"));
    }
    CreateFileFn createFile = nullptr;
    InformationFn setInformation = nullptr, queryInformation = nullptr;
    ErrorFn toError = nullptr;
};

const Nt& NtCalls() {
    static const Nt nt;
    return nt;
}

DWORD ErrorOf(NTSTATUS status) {
    if (status >= 0) return ERROR_SUCCESS;
    return NtCalls().toError ? NtCalls().toError(status) : ERROR_GEN_FAILURE;
}

// NtCreateFile of name relative to the open folder (or file, for a ":stream" name).
NTSTATUS OpenRelative(HANDLE root, const Str& name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options,
                      HANDLE* out) {
    *out = nullptr;
    if (!NtCalls().createFile) return static_cast<NTSTATUS>(0xC0000002);  // STATUS_NOT_IMPLEMENTED
    if (name.size() > 32767) return static_cast<NTSTATUS>(0xC0000033);    // STATUS_OBJECT_NAME_INVALID
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK io{};
    return NtCalls().createFile(out, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                                disposition, options | kFileSynchronousIo, nullptr, 0);
}

bool IsMissing(NTSTATUS status) {
    const DWORD error = ErrorOf(status);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

enum class Nature { Plain, Link, OtherReparse, Unknown };

// What was opened without following a reparse point: a link (a name surrogate: symbolic link,
// junction) is refused; any other reparse point is the file the user sees.
Nature NatureOf(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof(tag))) return Nature::Unknown;
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return Nature::Plain;
    return IsReparseTagNameSurrogate(tag.ReparseTag) ? Nature::Link : Nature::OtherReparse;
}

bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

// name in root, not following a reparse point; one that is no link is opened again as the system
// serves it (a placeholder is filled, a deduplicated file read whole), and must be the same file.
NTSTATUS OpenNotThroughLink(HANDLE root, const Str& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                            ULONG options, HANDLE* out, bool* link) {
    *link = false;
    NTSTATUS status = OpenRelative(root, name, access, share, disposition, options | kFileOpenReparsePoint, out);
    if (status < 0) return status;
    const Nature nature = NatureOf(*out);
    if (nature == Nature::Plain) return status;
    if (nature == Nature::Link || nature == Nature::Unknown) {
        *link = nature == Nature::Link;
        CloseHandle(*out);
        *out = nullptr;
        return nature == Nature::Link ? status : static_cast<NTSTATUS>(0xC0000022);  // STATUS_ACCESS_DENIED
    }
    HANDLE served = nullptr;
    status = OpenRelative(root, name, access, share, kOpen, options, &served);
    const bool same = status >= 0 && SameFile(*out, served);
    CloseHandle(*out);
    *out = nullptr;
    if (status < 0) return status;
    if (!same) {
        CloseHandle(served);
        return static_cast<NTSTATUS>(0xC0000022);
    }
    *out = served;
    return status;
}

HANDLE AsHandle(PathWalkSteps::Handle h) { return reinterpret_cast<HANDLE>(h); }
PathWalkSteps::Handle AsWalkHandle(HANDLE h) { return reinterpret_cast<PathWalkSteps::Handle>(h); }

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// Held without delete sharing: a folder on the way can be neither renamed nor removed meanwhile.
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

Str FullPathOf(const Str& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return Str();
    std::vector<wchar_t> buf(n);
    const DWORD got = GetFullPathNameW(path.c_str(), n, buf.data(), nullptr);
    return got && got < buf.size() ? Str(buf.data(), got) : Str();
}

Str GrowingCurrentDirectory() {
    std::vector<wchar_t> buf(MAX_PATH + 1);
    for (;;) {
        const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
        if (n == 0) return Str();
        if (n < buf.size()) return Str(buf.data(), n);
        buf.resize(n + 1);
    }
}

}  // namespace

// ---- the walk

PathWalkSteps::Found WinPathWalk::OpenRoot(const Str& root, Handle* out) {
    HANDLE h = CreateFileW(root.c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = GetLastError();
        return error_ == ERROR_FILE_NOT_FOUND || error_ == ERROR_PATH_NOT_FOUND ? Found::Missing : Found::Failed;
    }
    *out = AsWalkHandle(h);
    return Found::Folder;
}

namespace {

// The start of the process parameters (winternl.h leaves it out): the current directory is the
// path the system shows and the handle it keeps open on that folder.
struct ProcessParameters {
    ULONG maximumLength, length, flags, debugFlags;
    HANDLE consoleHandle;
    ULONG consoleFlags;
    HANDLE standardInput, standardOutput, standardError;
    UNICODE_STRING currentDirectoryPath;
    HANDLE currentDirectoryHandle;
};

// A copy of the handle the process keeps on its current directory, taken under the lock that
// guards it; null when there is none.
HANDLE CurrentDirectoryHandle() {
    using LockFn = void(NTAPI*)();
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto lock = ntdll ? reinterpret_cast<LockFn>(GetProcAddress(ntdll, "RtlAcquirePebLock")) : nullptr;
    auto unlock = ntdll ? reinterpret_cast<LockFn>(GetProcAddress(ntdll, "RtlReleasePebLock")) : nullptr;
    if (!lock || !unlock) return nullptr;
    HANDLE copy = nullptr;
    lock();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"  // the segment-relative read of the thread block looks like address 0
    const auto* params =
        reinterpret_cast<const ProcessParameters*>(NtCurrentTeb()->ProcessEnvironmentBlock->ProcessParameters);
#pragma GCC diagnostic pop
    if (params && params->currentDirectoryHandle &&
        !DuplicateHandle(GetCurrentProcess(), params->currentDirectoryHandle, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        copy = nullptr;
    unlock();
    return copy;
}

}  // namespace

bool WinPathWalk::OpenWorkingFolder(Handle* out) {
    // The folder itself, through the handle the process holds on it: never its path again, which a
    // junction put on the way since would lead elsewhere.
    HANDLE current = CurrentDirectoryHandle();
    if (!current) {
        error_ = ERROR_INVALID_HANDLE;
        return false;
    }
    HANDLE h = nullptr;
    const NTSTATUS status =
        OpenRelative(current, Str(), kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpen,
                     kFileDirectory, &h);
    CloseHandle(current);
    if (status < 0) {
        error_ = ErrorOf(status);
        return false;
    }
    *out = AsWalkHandle(h);
    return true;
}

PathWalkSteps::Found WinPathWalk::OpenFolder(Handle folder, const Str& name, Handle* out) {
    HANDLE h = nullptr;
    bool link = false;
    const NTSTATUS status =
        OpenNotThroughLink(AsHandle(folder), name, kFolderAccess, kFolderShare, kOpen, kFileDirectory, &h, &link);
    if (link) return Found::Link;
    if (status == kNotADirectory) return Found::File;
    if (status < 0) {
        error_ = ErrorOf(status);
        return IsMissing(status) ? Found::Missing : Found::Failed;
    }
    *out = AsWalkHandle(h);
    return Found::Folder;
}

bool WinPathWalk::CreateFolder(Handle folder, const Str& name, Handle* out) {
    HANDLE h = nullptr;
    const NTSTATUS status = OpenRelative(AsHandle(folder), name, kFolderAccess, kFolderShare, kCreate,
                                         kFileDirectory | kFileOpenReparsePoint, &h);
    // Made by someone else meanwhile: it must pass as any folder on the way does.
    if (status == kNameCollision) return OpenFolder(folder, name, out) == Found::Folder;
    if (status < 0) {
        error_ = ErrorOf(status);
        return false;
    }
    *out = AsWalkHandle(h);
    return true;
}

PathWalkSteps::Found WinPathWalk::OpenFile(Handle folder, const Str& name, Access access, Handle* out) {
    const bool append = access == Access::Append;
    // Append-only access: what is in a log already cannot be overwritten.
    const ACCESS_MASK rights = append ? FILE_APPEND_DATA | FILE_READ_ATTRIBUTES : GENERIC_READ;
    HANDLE h = nullptr;
    bool link = false;
    const NTSTATUS status = OpenNotThroughLink(AsHandle(folder), name, rights, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               append ? kOpenIf : kOpen, kFileNonDirectory, &h, &link);
    if (link) return Found::Link;
    if (status == kIsADirectory) return Found::Folder;
    if (status < 0) {
        error_ = ErrorOf(status);
        return IsMissing(status) ? Found::Missing : Found::Failed;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return Found::Device;
    }
    *out = AsWalkHandle(h);
    return Found::File;
}

void WinPathWalk::Close(Handle h) { CloseHandle(AsHandle(h)); }

Str WinPathWalk::FailureText() { return SystemErrorText(error_); }

bool WalkToFileFolder(WinPathWalk& steps, const Str& path, bool createMissing, Walked* walked, Str* name, Str* reason) {
    if (auto device = DevicePathRefusal(path)) {
        if (reason) *reason = *device;
        return false;
    }
    Str full;
    if (IsBareName(path)) {
        PathWalkSteps::Handle folder = 0;
        if (steps.OpenWorkingFolder(&folder)) {
            walked->folders.push_back(folder);
            *name = path;
            return true;
        }
        // Without the handle, the working folder is walked like any other path.
        Str cwd = GrowingCurrentDirectory();
        if (cwd.empty()) {
            if (reason) *reason = L"не удалось открыть рабочую папку: " + steps.FailureText();
            return false;
        }
        full = cwd + (cwd.back() == L'\\' ? L"" : L"\\") + path;
    } else {
        full = FullPathOf(path);
    }
    if (!WalkToFolder(steps, full, createMissing, walked, reason)) return false;
    *name = SplitForWalk(full, nullptr)->file;
    return true;
}

bool OpenFileByWalk(WinPathWalk& steps, const Str& path, PathWalkSteps::Access access, Walked* walked, Str* reason) {
    Str name;
    if (!WalkToFileFolder(steps, path, access == PathWalkSteps::Access::Append, walked, &name, reason)) return false;
    if (OpenWalkedFile(steps, walked, name, access, reason)) return true;
    ReleaseWalk(steps, walked);
    return false;
}

PSECURITY_DESCRIPTOR FileSecurity(const Str& path, PSID* owner, PACL* dacl) {
    WinPathWalk steps;
    Walked walked;
    Str name, reason;
    if (!WalkToFileFolder(steps, path, false, &walked, &name, &reason)) return nullptr;
    HANDLE h = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const NTSTATUS status = OpenRelative(AsHandle(walked.Folder()), name, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpen,
                                         kFileNonDirectory | kFileOpenReparsePoint, &h);
    if (status >= 0) {
        if (NatureOf(h) == Nature::Plain &&
            GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, owner, nullptr,
                            dacl, nullptr, &sd) != ERROR_SUCCESS)
            sd = nullptr;
        CloseHandle(h);
    }
    ReleaseWalk(steps, &walked);
    return sd;
}

// ---- replacing a file in its folder

bool WinFolderReplace::Fail(DWORD error) {
    error_ = error;
    return false;
}

FileReplaceSteps::Created WinFolderReplace::CreateNew(const Str& name, Handle* out) {
    HANDLE h = nullptr;
    // Create-new only, and a link under the name counts as taken rather than being followed.
    const NTSTATUS status = OpenRelative(
        folder_, name, GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
        0, kCreate, kFileNonDirectory | kFileOpenReparsePoint, &h);
    if (status == kNameCollision) return Created::NameTaken;
    if (status < 0) {
        error_ = ErrorOf(status);
        return Created::Failed;
    }
    *out = reinterpret_cast<Handle>(h);
    return Created::Yes;
}

bool WinFolderReplace::Write(Handle file, const std::uint8_t* data, std::size_t size, std::size_t* written) {
    DWORD wrote = 0;
    const BOOL ok = WriteFile(reinterpret_cast<HANDLE>(file), data, static_cast<DWORD>(size), &wrote, nullptr);
    *written = wrote;
    return ok || Fail(GetLastError());
}

bool WinFolderReplace::Flush(Handle file) {
    return FlushFileBuffers(reinterpret_cast<HANDLE>(file)) || Fail(GetLastError());
}

bool WinFolderReplace::CopyStreams(HANDLE from, HANDLE to) {
    if (!NtCalls().queryInformation) return true;
    std::vector<std::uint8_t> buf(64 * 1024);
    IO_STATUS_BLOCK io{};
    // Where streams are not kept (FAT) there are none to keep.
    if (NtCalls().queryInformation(from, &io, buf.data(), static_cast<ULONG>(buf.size()), kFileStreamInformation) < 0)
        return true;
    struct StreamEntry {
        ULONG next;
        ULONG nameLength;
        LARGE_INTEGER size, allocation;
        WCHAR name[1];
    };
    for (size_t at = 0; at + sizeof(StreamEntry) <= buf.size();) {
        const auto* e = reinterpret_cast<const StreamEntry*>(buf.data() + at);
        Str stream(e->name, e->nameLength / sizeof(WCHAR));  // ":Zone.Identifier:$DATA"
        const Str data = L":$DATA";
        if (stream.size() > data.size() && stream.compare(stream.size() - data.size(), data.size(), data) == 0)
            stream.resize(stream.size() - data.size());
        if (stream.size() > 1) {  // "::$DATA" is the file's own content
            HANDLE source = nullptr, target = nullptr;
            NTSTATUS status = OpenRelative(from, stream, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, kOpen,
                                           kFileNonDirectory, &source);
            if (status < 0) return Fail(ErrorOf(status));
            status = OpenRelative(to, stream, GENERIC_WRITE, 0, kCreate, kFileNonDirectory, &target);
            if (status < 0) {
                CloseHandle(source);
                return Fail(ErrorOf(status));
            }
            std::uint8_t chunk[64 * 1024];
            DWORD got = 0, wrote = 0;
            bool ok = true;
            while (ok && ReadFile(source, chunk, sizeof(chunk), &got, nullptr) && got)
                ok = WriteFile(target, chunk, got, &wrote, nullptr) && wrote == got;
            const DWORD error = GetLastError();
            CloseHandle(source);
            CloseHandle(target);
            if (!ok) return Fail(error);
        }
        if (!e->next) break;
        at += e->next;
    }
    return true;
}

bool WinFolderReplace::CarryOver(const Str& name, Handle file) {
    HANDLE old = nullptr;
    bool link = false;
    const NTSTATUS status = OpenNotThroughLink(folder_, name, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpen,
                                               kFileNonDirectory, &old, &link);
    // Nothing to keep: no file yet, or a link, whose target is never read.
    if (link || IsMissing(status)) return true;
    if (status < 0) return Fail(ErrorOf(status));
    HANDLE made = reinterpret_cast<HANDLE>(file);
    bool ok = true;
    // The access rights: who may use the file stays as it was, the user's own rights too.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    DWORD error =
        GetSecurityInfo(old, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd);
    if (error == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(sd, &control, &revision);
        if (control & SE_DACL_PRESENT) {
            const SECURITY_INFORMATION which =
                DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                           : UNPROTECTED_DACL_SECURITY_INFORMATION);
            error = SetSecurityInfo(made, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
            ok = error == ERROR_SUCCESS || Fail(error);
        }
        LocalFree(sd);
    } else if (error != ERROR_NOT_SUPPORTED) {
        ok = Fail(error);
    }
    // The attributes a user sets; the rest belongs to the file system.
    FILE_BASIC_INFO basic{};
    if (ok && GetFileInformationByHandleEx(old, FileBasicInfo, &basic, sizeof(basic))) {
        const DWORD kept = basic.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        FILE_BASIC_INFO set{};
        set.FileAttributes = kept ? kept : FILE_ATTRIBUTE_NORMAL;
        ok = SetFileInformationByHandle(made, FileBasicInfo, &set, sizeof(set)) || Fail(GetLastError());
    }
    if (ok) ok = CopyStreams(old, made);
    CloseHandle(old);
    return ok;
}

bool WinFolderReplace::Rename(Handle file, const Str& name) {
    if (!NtCalls().setInformation) return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    // Within the folder held, whatever its path leads to by now.
    std::vector<std::uint8_t> buf(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = folder_;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtCalls().setInformation(reinterpret_cast<HANDLE>(file), &io, info,
                                                     static_cast<ULONG>(buf.size()), kFileRenameInformation);
    return status >= 0 || Fail(ErrorOf(status));
}

void WinFolderReplace::Close(Handle file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

bool WinFolderReplace::Remove(const Str& name) {
    HANDLE h = nullptr;
    // The name itself: a link is deleted, never what it points at.
    const NTSTATUS status = OpenRelative(folder_, name, DELETE | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpen,
                                         kFileNonDirectory | kFileOpenReparsePoint, &h);
    if (status < 0) return Fail(ErrorOf(status));
    FILE_DISPOSITION_INFO gone{TRUE};
    const bool ok = SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof(gone)) || Fail(GetLastError());
    CloseHandle(h);
    return ok;
}

std::vector<Str> WinFolderReplace::Names() {
    std::vector<Str> names;
    std::vector<std::uint8_t> buf(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS which = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder_, which, buf.data(), static_cast<DWORD>(buf.size()))) {
        which = FileIdBothDirectoryInfo;
        for (size_t at = 0;;) {
            const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buf.data() + at);
            names.emplace_back(e->FileName, e->FileNameLength / sizeof(WCHAR));
            if (!e->NextEntryOffset) break;
            at += e->NextEntryOffset;
        }
    }
    return names;
}

Str WinFolderReplace::FailureText() { return SystemErrorText(error_); }

Str WinFolderReplace::ErrorText(long code) { return SystemErrorText(static_cast<DWORD>(code)); }

}  // namespace korvane::win
