#include "win/win_platform.h"

#include "safety/instance_lock.h"
#include "safety/process_tree.h"
#include "safety/program_environment.h"
#include "win/file_walk.h"
#include "win/system_library.h"

#include <aclapi.h>
#include <exdisp.h>
#include <sddl.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <sddl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <atomic>
#if defined(__i386__)
#include <intrin.h>
#endif

namespace korvane::win {

HWND g_mainWindow = nullptr;

namespace {
std::atomic<bool> g_stopRequested{false};
HANDLE g_stopEvent = nullptr;
}  // namespace

void MakeStopEvent() {
    if (!g_stopEvent) g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}
HANDLE StopEvent() { return g_stopEvent; }
void RequestStop() {
    g_stopRequested = true;
    if (g_stopEvent) SetEvent(g_stopEvent);
}
bool StopRequestedNow() { return g_stopRequested; }

namespace {

HKEY RootHandle(RootKey root) { return root == RootKey::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
HKEY AsKey(RegistryApi::Key key) { return reinterpret_cast<HKEY>(key); }

// The Win32 calls that return a path into a caller's buffer and the size they need when it is too small.
template <class F> Str GrowingPath(F call) {
    std::vector<wchar_t> buf(MAX_PATH + 1);
    for (;;) {
        UINT n = call(buf.data(), static_cast<UINT>(buf.size()));
        if (n == 0) return Str();
        if (n < buf.size()) return Str(buf.data(), n);
        buf.resize(n + 1);
    }
}

// CreateProcessW may write into the command line.
std::vector<wchar_t> Writable(const Str& s) {
    std::vector<wchar_t> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

const wchar_t* OrNull(const Str& s) { return s.empty() ? nullptr : s.c_str(); }

Str WindowsDirectoryPath() {
    return GrowingPath([](wchar_t* b, UINT n) { return GetWindowsDirectoryW(b, n); });
}

Str SystemDirectoryPath() {
    return GrowingPath([](wchar_t* b, UINT n) { return GetSystemDirectoryW(b, n); });
}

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

}  // namespace

Str SystemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    Str s = n && text ? Str(text, n) : Str();
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == L'\r' || s.back() == L'\n' || s.back() == L' ' || s.back() == L'.')) s.pop_back();
    if (s.empty()) s = L"System error " + std::to_wstring(code);
    return s;
}

// ---- registry

long WinRegistry::OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) {
    HKEY key = nullptr;
    LONG rc = create ? RegCreateKeyExW(RootHandle(root), path.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr)
                     : RegOpenKeyExW(RootHandle(root), path.c_str(), 0, access, &key);
    *out = rc == ERROR_SUCCESS ? reinterpret_cast<Key>(key) : 0;
    return rc;
}

void WinRegistry::CloseKey(Key key) {
    if (key) RegCloseKey(AsKey(key));
}

long WinRegistry::QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) {
    DWORD t = 0, n = size ? *size : 0;
    LONG rc = RegQueryValueExW(AsKey(key), name.c_str(), nullptr, &t, data, &n);
    if (type) *type = t;
    if (size) *size = n;
    return rc;
}

long WinRegistry::SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size) {
    return RegSetValueExW(AsKey(key), name.c_str(), 0, type, data, size);
}

long WinRegistry::DeleteValue(Key key, const Str& name) { return RegDeleteValueW(AsKey(key), name.c_str()); }

long WinRegistry::EnumSubKeys(Key key, std::vector<Str>* names) {
    names->clear();
    wchar_t buf[256];  // key names are at most 255 characters
    for (DWORD i = 0;; ++i) {
        DWORD n = 256;
        LONG rc = RegEnumKeyExW(AsKey(key), i, buf, &n, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) return rc;
        names->emplace_back(buf, n);
    }
}

long WinRegistry::CreateKeyNotLink(RootKey root, const Str& path, std::uint32_t access, Key* out) {
    *out = 0;
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(RootHandle(root), path.c_str(), REG_OPTION_OPEN_LINK, access | KEY_QUERY_VALUE, &key);
    if (rc == ERROR_FILE_NOT_FOUND) {
        HKEY made = nullptr;
        rc = RegCreateKeyExW(RootHandle(root), path.c_str(), 0, nullptr, 0, access, nullptr, &made, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        RegCloseKey(made);
        // Opened again as itself: a link that took the name meanwhile is found below.
        rc = RegOpenKeyExW(RootHandle(root), path.c_str(), REG_OPTION_OPEN_LINK, access | KEY_QUERY_VALUE, &key);
    }
    if (rc != ERROR_SUCCESS) return rc;
    // A link is a key whose SymbolicLinkValue names its target.
    DWORD type = 0, size = 0;
    const LONG link = RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, &size);
    if (link != ERROR_FILE_NOT_FOUND) {
        RegCloseKey(key);
        return ERROR_ACCESS_DENIED;
    }
    *out = reinterpret_cast<Key>(key);
    return ERROR_SUCCESS;
}

// ---- system

Str WinSystem::ProgramPath() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return Str();
        if (n < buf.size()) return Str(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

Str WinSystem::WindowsDirectory() { return WindowsDirectoryPath(); }

Str WinSystem::SystemDirectory() { return SystemDirectoryPath(); }

Str WinSystem::CurrentDirectory() {
    return GrowingPath([](wchar_t* b, UINT n) { return static_cast<UINT>(GetCurrentDirectoryW(n, b)); });
}

bool WinSystem::IsWow64() {
#if defined(__i386__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"  // the fs-relative read looks like an access at address 0xC0
    return __readfsdword(0xC0) != 0;             // WOW32Reserved of the 32-bit thread environment block
#pragma GCC diagnostic pop
#else
    return false;
#endif
}

namespace {

// A security descriptor from its SDDL text, freed with LocalFree; null when the text is refused.
PSECURITY_DESCRIPTOR Descriptor(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) return nullptr;
    return sd;
}

// The instance lock's calls (instance_lock.h). Handles stay open for the process's life: the system
// releases the mutex, and the namespace, when the process ends.
class WinInstanceLock : public InstanceLockSteps {
public:
    WinInstanceLock() {
        boundary_ = CreateBoundaryDescriptorW(kInstanceNamespace, 0);
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof(sid);
        if (boundary_ && (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) ||
                          !AddSIDToBoundaryDescriptor(&boundary_, sid))) {
            DeleteBoundaryDescriptor(boundary_);
            boundary_ = nullptr;
        }
    }
    ~WinInstanceLock() override {
        if (boundary_) DeleteBoundaryDescriptor(boundary_);
    }
    Namespace CreateNamespace(const Str& alias) override {
        if (!boundary_) return Namespace::Unavailable;
        PSECURITY_DESCRIPTOR sd = Descriptor(L"D:P(A;;GA;;;BA)(A;;GA;;;SY)");
        if (!sd) return Namespace::Unavailable;
        SECURITY_ATTRIBUTES sa{sizeof(sa), sd, FALSE};
        HANDLE ns = CreatePrivateNamespaceW(&sa, boundary_, alias.c_str());
        const DWORD error = GetLastError();
        LocalFree(sd);
        if (ns) return Namespace::Created;
        return error == ERROR_ALREADY_EXISTS ? Namespace::Exists : Namespace::Unavailable;
    }
    bool OpenNamespace(const Str& alias) override {
        return boundary_ && OpenPrivateNamespaceW(boundary_, alias.c_str()) != nullptr;
    }
    Mutex NamedMutex(const Str& name) override {
        Mutex m;
        PSECURITY_DESCRIPTOR sd = Descriptor(L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)");
        SECURITY_ATTRIBUTES sa{sizeof(sa), sd, FALSE};
        HANDLE h = CreateMutexW(sd ? &sa : nullptr, FALSE, name.c_str());
        m.existed = h && GetLastError() == ERROR_ALREADY_EXISTS;
        if (sd) LocalFree(sd);
        if (!h) return m;
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR held = nullptr;
        if (GetSecurityInfo(h, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                            &held) == ERROR_SUCCESS) {
            m.administratorsOwn = owner && (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                                            IsWellKnownSid(owner, WinLocalSystemSid));
            LocalFree(held);
        }
        switch (WaitForSingleObject(h, 0)) {
            case WAIT_OBJECT_0: m.outcome = MutexOutcome::Acquired; break;
            case WAIT_ABANDONED: m.outcome = MutexOutcome::Abandoned; break;
            case WAIT_TIMEOUT: m.outcome = MutexOutcome::TimedOut; break;
            default: m.outcome = MutexOutcome::Failed; break;
        }
        return m;
    }

private:
    HANDLE boundary_ = nullptr;
};

}  // namespace

MutexOutcome WinSystem::CreateInstanceMutex(const Str& name) {
    WinInstanceLock steps;
    return TakeInstanceLock(steps, name);
}

Str WinSystem::LocalTimeText() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t buf[32];
    swprintf(buf, 32, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return buf;
}

Str WinSystem::UtcTimeText() {
    SYSTEMTIME t;
    GetSystemTime(&t);
    wchar_t buf[32];
    swprintf(buf, 32, L"%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return buf;
}

std::optional<CivilTime> WinSystem::LocalTimeOf(const CivilTime& utc) {
    SYSTEMTIME u{};
    u.wYear = static_cast<WORD>(utc.year);
    u.wMonth = static_cast<WORD>(utc.month);
    u.wDay = static_cast<WORD>(utc.day);
    u.wHour = static_cast<WORD>(utc.hour);
    u.wMinute = static_cast<WORD>(utc.minute);
    u.wSecond = static_cast<WORD>(utc.second);
    SYSTEMTIME l{};
    // The current time zone, with the daylight saving time rule of that date.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &u, &l)) return std::nullopt;
    return CivilTime{l.wYear, l.wMonth, l.wDay, l.wHour, l.wMinute, l.wSecond};
}

// Now less the time since the start, which counts sleep and hibernation too: a shutdown with Fast
// Startup is no start, and nothing needing a restart took effect at it either.
std::optional<CivilTime> WinSystem::LastStartUtc() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    const ULONGLONG sinceStart = GetTickCount64() * 10000ULL;  // in 100 ns, as FILETIME counts
    if (sinceStart > t.QuadPart) return std::nullopt;
    t.QuadPart -= sinceStart;
    FILETIME start{t.LowPart, t.HighPart};
    SYSTEMTIME s;
    if (!FileTimeToSystemTime(&start, &s)) return std::nullopt;
    return CivilTime{s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond};
}

std::optional<Str> WinSystem::ComputerName() {
    wchar_t buf[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(buf, &n)) return std::nullopt;
    return Str(buf, n);
}

bool WinSystem::ExitWindowsPrivileged(unsigned flags) {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES tp{};
        if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &tp.Privileges[0].Luid)) {
            tp.PrivilegeCount = 1;
            tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            TOKEN_PRIVILEGES previous{};
            DWORD returned = 0;
            AdjustTokenPrivileges(token, FALSE, &tp, sizeof(previous), &previous, &returned);
        }
        CloseHandle(token);
    }
    return ExitWindowsEx(flags, 0) != FALSE;
}

// ---- files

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

namespace {

// Owner Administrators; SYSTEM and Administrators full control, Users read; nothing inherited.
constexpr wchar_t kProtectedFile[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)";

// The restore script's replacement: the new file takes a protected descriptor of its own, never
// what stood under the name (which anyone may have planted).
class ProtectedFolderReplace : public WinFolderReplace {
public:
    using WinFolderReplace::WinFolderReplace;
    bool CarryOver(const Str&, Handle file) override {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedFile, SDDL_REVISION_1, &sd, nullptr))
            return Fail(GetLastError());
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
        const DWORD error = SetSecurityInfo(reinterpret_cast<HANDLE>(file), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
        LocalFree(sd);
        // A file system without access rights (FAT) keeps none.
        return error == ERROR_SUCCESS || error == ERROR_NOT_SUPPORTED || Fail(error);
    }
};

}  // namespace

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

bool WinFiles::WriteProtected(const Str& path, const Bytes& data, Str* reason) {
    WinPathWalk steps;
    Walked walked;
    Str name;
    if (!WalkToFileFolder(steps, path, false, &walked, &name, reason)) return false;
    ProtectedFolderReplace replace(reinterpret_cast<HANDLE>(walked.Folder()));
    const bool ok = ReplaceFileContent(replace, name, data, reason);
    ReleaseWalk(steps, &walked);
    return ok;
}

namespace {

bool IsAdministrators(PSID sid) {
    return sid && (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid));
}

// The access rights of kProtectedFile, in any order, and nothing else: no inherited entry, no other
// trustee, no more rights.
bool HasTheProtectedEntries(PACL dacl) {
    struct Wanted {
        WELL_KNOWN_SID_TYPE sid;
        ACCESS_MASK rights;
        bool seen;
    } wanted[] = {{WinLocalSystemSid, FILE_ALL_ACCESS, false},
                  {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, false},
                  {WinBuiltinUsersSid, FILE_GENERIC_READ, false}};
    ACL_SIZE_INFORMATION size{};
    if (!dacl || !GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation) || size.AceCount != 3) return false;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || allowed->Header.AceFlags != 0) return false;
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        bool matched = false;
        for (Wanted& w : wanted)
            if (!w.seen && IsWellKnownSid(sid, w.sid) && allowed->Mask == w.rights) matched = w.seen = true;
        if (!matched) return false;
    }
    return true;
}

}  // namespace

bool WinFiles::ProtectedAsWritten(const Str& path) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = FileSecurity(path, &owner, &dacl);
    if (!sd) return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool as = IsAdministrators(owner) && GetSecurityDescriptorControl(sd, &control, &revision) &&
                    (control & SE_DACL_PROTECTED) && HasTheProtectedEntries(dacl);
    LocalFree(sd);
    return as;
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

// ---- processes

WinProcesses::~WinProcesses() {
    for (const Running& r : started_) CloseHandle(r.process);
}

namespace {

// After the console has exited, how long an empty pipe is waited on before giving up on a
// process it started that still holds the pipe open.
constexpr ULONGLONG kExitedGraceMs = 500;

ULONGLONG CreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

class WinProcessTree : public ProcessTreeSteps {
public:
    bool Open(std::uint32_t pid, Handle* process, std::uint64_t* created) override {
        HANDLE h = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!h) return false;
        *process = reinterpret_cast<Handle>(h);
        *created = CreationTime(h);
        return true;
    }
    void Terminate(Handle process) override { TerminateProcess(reinterpret_cast<HANDLE>(process), 1); }
    void Close(Handle process) override { CloseHandle(reinterpret_cast<HANDLE>(process)); }
};

// Without a job: ends the processes descended from root by their parents' ids (process_tree.h).
void EndDescendants(DWORD root, ULONGLONG rootCreated) {
    // Read before the snapshot: whatever is created later is not in it, whatever id it holds.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG snapshotTaken = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return;
    std::vector<ProcessRecord> all;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof(pe);
    for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe))
        all.push_back({pe.th32ProcessID, pe.th32ParentProcessID});
    CloseHandle(snap);
    WinProcessTree steps;
    korvane::EndDescendants(steps, root, rootCreated, snapshotTaken, all);
}

// A capture in two halves: the program starts at once, its output is read when collected (until
// then the pipe holds it, and a program that fills the pipe waits). The deadline runs from the start.
class PipeCapture : public ProcessApi::Capture {
public:
    PipeCapture(const Str& application, const Str& commandLine, const Str& directory, unsigned timeoutMs,
                size_t maxBytes)
        : maxBytes(maxBytes) {
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return;
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

        // The child inherits the pipe's write end and nothing else of ours.
        SIZE_T listSize = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
        std::vector<std::uint8_t> listBuf(listSize);
        auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuf.data());
        bool haveList = listSize && InitializeProcThreadAttributeList(list, 1, 0, &listSize);
        if (haveList && !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &writeEnd,
                                                   sizeof(writeEnd), nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list);
            haveList = false;
        }

        STARTUPINFOEXW si{};
        si.StartupInfo.cb = haveList ? sizeof(si) : sizeof(si.StartupInfo);
        si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
        si.StartupInfo.wShowWindow = SW_HIDE;
        si.StartupInfo.hStdOutput = writeEnd;
        si.StartupInfo.hStdError = writeEnd;
        si.lpAttributeList = haveList ? list : nullptr;
        std::vector<wchar_t> cmd = Writable(commandLine);
        // No console for the query: its output goes to the pipe, and a console host costs a start of
        // its own before the answer comes.
        DWORD flags = CREATE_DEFAULT_ERROR_MODE | CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                      (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0);
        BOOL started = CreateProcessW(OrNull(application), cmd.data(), nullptr, nullptr, TRUE, flags,
                                      StartedEnvironment(), OrNull(directory), &si.StartupInfo, &pi);
        if (haveList) DeleteProcThreadAttributeList(list);
        CloseHandle(writeEnd);  // our copy: the pipe breaks when the child's copies close
        if (!started) {
            CloseHandle(readEnd);
            return;
        }
        // In a job, so that stopping ends the console and whatever it started.
        // Assignment fails where our own job forbids nesting (Windows 7): then the tree is ended by hand.
        job = CreateJobObjectW(nullptr, nullptr);
        if (job) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            inJob = SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits)) &&
                    AssignProcessToJobObject(job, pi.hProcess);
        }
        created = CreationTime(pi.hProcess);
        ResumeThread(pi.hThread);
        CloseHandle(pi.hThread);
        deadline = GetTickCount64() + timeoutMs;
    }
    ~PipeCapture() override { End(false); }
    std::optional<Bytes> Collect() override {
        if (!pi.hProcess) return std::nullopt;
        Bytes out;
        bool exited = false, broken = false;
        ULONGLONG quietUntil = 0;  // after the exit: when an empty pipe stops the read
        // The deadline is tested on every pass, also while data keeps arriving.
        for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
            DWORD avail = 0;
            if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &avail, nullptr)) {
                broken = true;  // every writer has closed its end
                break;
            }
            if (avail) {
                std::uint8_t buf[4096];
                DWORD got = 0;
                if (!ReadFile(readEnd, buf, std::min<DWORD>(avail, sizeof buf), &got, nullptr) || got == 0) {
                    broken = true;
                    break;
                }
                size_t keep = std::min<size_t>(got, maxBytes - std::min(maxBytes, out.size()));
                out.insert(out.end(), buf, buf + keep);
                if (exited) quietUntil = GetTickCount64() + kExitedGraceMs;
                continue;
            }
            if (exited) {
                // The console is gone; what still holds the pipe is a process it started.
                if (now >= quietUntil) break;
                Sleep(10);
                continue;
            }
            if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) {
                exited = true;
                quietUntil = GetTickCount64() + kExitedGraceMs;
            }
        }
        End(broken);
        return out;
    }

private:
    // Ends what still runs (uncollected: everything the program started) and closes the handles.
    void End(bool broken) {
        if (!pi.hProcess) return;
        if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
        if (!inJob && !broken) EndDescendants(pi.dwProcessId, created);
        if (job) CloseHandle(job);  // ends what is still running in it
        CloseHandle(pi.hProcess);
        CloseHandle(readEnd);
        pi.hProcess = nullptr;
    }
    const size_t maxBytes;
    HANDLE readEnd = nullptr, job = nullptr;
    PROCESS_INFORMATION pi{};
    bool inJob = false;
    ULONGLONG created = 0, deadline = 0;
};

}  // namespace

std::unique_ptr<ProcessApi::Capture> WinProcesses::StartCaptured(const Str& application, const Str& commandLine,
                                                                 const Str& directory, unsigned timeoutMs,
                                                                 size_t maxBytes) {
    return std::make_unique<PipeCapture>(application, commandLine, directory, timeoutMs, maxBytes);
}

void WinProcesses::CloseEnded() {
    std::vector<Running> running;
    for (const Running& r : started_) {
        if (WaitForSingleObject(r.process, 0) == WAIT_TIMEOUT) {
            running.push_back(r);
            continue;
        }
        DWORD code = 0;
        if (GetExitCodeProcess(r.process, &code)) exitCodes_[r.token] = code;
        CloseHandle(r.process);
    }
    started_.swap(running);
}

std::optional<std::uint32_t> WinProcesses::ExitCode(Started program) {
    CloseEnded();
    auto it = exitCodes_.find(program);
    if (it == exitCodes_.end()) return std::nullopt;
    return it->second;
}

namespace {
// Waits for a process until the deadline while dispatching the thread's messages, so that the
// windows stay responsive. A quit request met on the way is posted again for the message loop.
// A stop requested (the console program's Ctrl+C) ends the wait at once, the process not ended.
bool WaitServingMessages(HANDLE process, ULONGLONG deadline) {
    bool quit = false;
    WPARAM quitCode = 0;
    bool ended = false;
    HANDLE handles[2] = {process, StopEvent()};
    const DWORD count = handles[1] ? 2 : 1;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        const DWORD r = quit ? WaitForMultipleObjects(count, handles, FALSE, left)
                             : MsgWaitForMultipleObjects(count, handles, FALSE, left, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
        if (r != WAIT_OBJECT_0 + count) break;  // time-out, a stop or a failure
        MSG msg;
        while (!quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    return ended;
}
}  // namespace

ProcessApi::Started WinProcesses::StartHidden(const Str& application, const Str& commandLine, const Str& directory) {
    CloseEnded();
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> cmd = Writable(commandLine);
    // A console of its own, never shown: not the console program's, whose output would carry the
    // command's and whose Ctrl+C would end it halfway.
    if (!CreateProcessW(OrNull(application), cmd.data(), nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, StartedEnvironment(),
                        OrNull(directory), &si, &pi)) {
        startError_ = GetLastError();
        return 0;
    }
    CloseHandle(pi.hThread);
    started_.push_back({++lastToken_, pi.hProcess});
    return lastToken_;
}

// The waits serve the windows' messages, whose handlers may start more programs and so rebuild the
// list: each wait holds its own handles, never a place in that list.
std::vector<HANDLE> WinProcesses::HeldHandles(bool all, Started program) {
    std::vector<HANDLE> held;
    for (const Running& r : started_) {
        if (!all && r.token != program) continue;
        HANDLE copy = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), r.process, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
            held.push_back(copy);
    }
    return held;
}

namespace {
bool WaitForHeld(std::vector<HANDLE>& held, unsigned timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool all = true;
    for (HANDLE h : held) all = !StopRequestedNow() && WaitServingMessages(h, deadline) && all;
    for (HANDLE h : held) CloseHandle(h);
    return all;
}
}  // namespace

bool WinProcesses::WaitFor(Started program, unsigned timeoutMs) {
    // A program no longer in the list has ended and its handle is closed.
    std::vector<HANDLE> held = HeldHandles(false, program);
    const bool ended = WaitForHeld(held, timeoutMs);
    CloseEnded();
    return ended;
}

bool WinProcesses::WaitForStarted(unsigned timeoutMs) {
    std::vector<HANDLE> held = HeldHandles(true, 0);
    const bool all = WaitForHeld(held, timeoutMs);
    CloseEnded();
    return all;
}

void WinProcesses::StartShown(const Str& application, const Str& commandLine) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> cmd = Writable(commandLine);
    // Never the user's folder as the started program's working directory.
    const Str directory = SystemDirectoryPath();
    if (!CreateProcessW(OrNull(application), cmd.data(), nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE | CREATE_UNICODE_ENVIRONMENT, StartedEnvironment(), OrNull(directory),
                        &si, &pi))
        return;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

std::vector<ProcessEntry> WinProcesses::Snapshot() {
    std::vector<ProcessEntry> list;
    // Read before the snapshot: a process created later is not the one listed, whatever id it holds.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    snapshotTaken_ = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return list;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof(pe);
    for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe))
        list.push_back(ProcessEntry{pe.th32ProcessID, Str(pe.szExeFile)});
    CloseHandle(snap);
    return list;
}

void WinProcesses::Terminate(std::uint32_t pid) {
    WinProcessTree steps;
    EndListed(steps, pid, snapshotTaken_);
}

// ---- shell

namespace {

// The process of the desktop's shell window; 0 when there is none.
DWORD ShellWindowProcess() {
    HWND shellWindow = GetShellWindow();
    DWORD process = 0;
    if (!shellWindow || !GetWindowThreadProcessId(shellWindow, &process)) return 0;
    return process;
}

// Releases a COM interface pointer when it goes out of scope.
template <class T> struct ComRef {
    T* p = nullptr;
    ~ComRef() {
        if (p) p->Release();
    }
    void** Out() { return reinterpret_cast<void**>(&p); }
};

constexpr CLSID kClsidShellWindows = {0x9BA05972, 0xF6A8, 0x11CF, {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};
constexpr GUID kSidTopLevelBrowser = {0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};

// oleaut32 is loaded on first use, like the rest of COM.
struct Automation {
    using Alloc = BSTR(WINAPI*)(const OLECHAR*);
    using Free = void(WINAPI*)(BSTR);
    Alloc alloc = SystemFunction<Alloc>(L"oleaut32.dll", "SysAllocString");
    Free free = SystemFunction<Free>(L"oleaut32.dll", "SysFreeString");
};

struct BstrVariant {
    explicit BstrVariant(const Automation& a, const Str& s) : automation(a) {
        v.vt = VT_BSTR;
        v.bstrVal = automation.alloc(s.c_str());
    }
    ~BstrVariant() {
        if (v.bstrVal) automation.free(v.bstrVal);
    }
    const Automation& automation;
    VARIANT v{};
};

}  // namespace

bool WinShell::ExecuteUnelevated(const Str& verb, const Str& file, const Str& parameters, const Str& directory,
                                 int show) {
    // The desktop's shell is the process of the shell window. Without one (Explorer not running or
    // restarting) nothing is asked of COM, which could start a shell of its own, elevated like this.
    const DWORD shellProcess = ShellWindowProcess();
    if (!shellProcess) return false;
    using CreateFn = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
    auto create = SystemFunction<CreateFn>(L"ole32.dll", "CoCreateInstance");
    Automation automation;
    if (!create || !automation.alloc || !automation.free) return false;
    EnsureCom();

    ComRef<IShellWindows> windows;
    if (FAILED(create(kClsidShellWindows, nullptr, CLSCTX_LOCAL_SERVER, __uuidof(IShellWindows), windows.Out())) ||
        !windows.p)
        return false;
    VARIANT none{};
    none.vt = VT_EMPTY;
    long desktopWindow = 0;
    ComRef<IDispatch> desktop;
    // S_FALSE: no desktop shell window.
    if (windows.p->FindWindowSW(&none, &none, SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH, &desktop.p) != S_OK ||
        !desktop.p)
        return false;
    ComRef<IServiceProvider> services;
    if (FAILED(desktop.p->QueryInterface(__uuidof(IServiceProvider), services.Out())) || !services.p) return false;
    ComRef<IShellBrowser> browser;
    if (FAILED(services.p->QueryService(kSidTopLevelBrowser, __uuidof(IShellBrowser), browser.Out())) || !browser.p)
        return false;
    // The desktop that answered is the shell window's, not another program's stand-in.
    HWND browserWindow = nullptr;
    DWORD browserProcess = 0;
    if (FAILED(browser.p->GetWindow(&browserWindow)) || !GetWindowThreadProcessId(browserWindow, &browserProcess) ||
        browserProcess != shellProcess)
        return false;
    ComRef<IShellView> view;
    if (FAILED(browser.p->QueryActiveShellView(&view.p)) || !view.p) return false;
    ComRef<IDispatch> background;
    if (FAILED(view.p->GetItemObject(SVGIO_BACKGROUND, __uuidof(IDispatch), background.Out())) || !background.p)
        return false;
    ComRef<IShellFolderViewDual> folderView;
    if (FAILED(background.p->QueryInterface(__uuidof(IShellFolderViewDual), folderView.Out())) || !folderView.p)
        return false;
    ComRef<IDispatch> application;
    if (FAILED(folderView.p->get_Application(&application.p)) || !application.p) return false;
    ComRef<IShellDispatch2> shell;
    if (FAILED(application.p->QueryInterface(__uuidof(IShellDispatch2), shell.Out())) || !shell.p) return false;

    BstrVariant fileName(automation, file), args(automation, parameters), dir(automation, directory),
        operation(automation, verb);
    VARIANT showValue{};
    showValue.vt = VT_I4;
    showValue.lVal = show;
    if (!fileName.v.bstrVal) return false;
    return SUCCEEDED(shell.p->ShellExecute(fileName.v.bstrVal, args.v, dir.v, operation.v, showValue));
}

bool WinShell::StartAsShellUser(const Str& application, const Str& commandLine, const Str& directory) {
    const DWORD shellProcess = ShellWindowProcess();
    if (!shellProcess) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellProcess);
    if (!process) return false;
    HANDLE token = nullptr, primary = nullptr;
    const bool opened = OpenProcessToken(process, TOKEN_QUERY | TOKEN_DUPLICATE, &token);
    CloseHandle(process);
    if (!opened) return false;
    // A shell that runs elevated itself (a replacement started as administrator) is no way out.
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool unelevated =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) && !elevation.TokenIsElevated;
    const bool duplicated = unelevated && DuplicateTokenEx(token,
                                                           TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY |
                                                               TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID,
                                                           nullptr, SecurityImpersonation, TokenPrimary, &primary);
    CloseHandle(token);
    if (!duplicated) return false;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> cmd = Writable(commandLine);
    // The user's own environment, as their profile makes it; never this program's.
    const std::vector<Str> own = SystemMadeEnvironment(primary);
    std::vector<wchar_t> block = EnvironmentBlock(own);
    const BOOL started = CreateProcessWithTokenW(
        primary, 0, application.c_str(), cmd.data(), CREATE_DEFAULT_ERROR_MODE | CREATE_UNICODE_ENVIRONMENT,
        own.empty() ? StartedEnvironment() : block.data(), OrNull(directory), &si, &pi);
    CloseHandle(primary);
    if (!started) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

void WinShell::ShowProperties(const Str& path) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = 0x44C;  // SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI
    info.hwnd = g_mainWindow;
    info.lpVerb = L"Properties";
    info.lpFile = path.c_str();
    info.lpParameters = L"";
    info.lpDirectory = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    using Fn = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
    auto shellExecuteEx = SystemFunction<Fn>(L"shell32.dll", "ShellExecuteExW");
    if (!shellExecuteEx) return;
    // The Properties sheet lives in this process and needs COM on this thread.
    EnsureCom();
    shellExecuteEx(&info);
    if (info.hProcess) CloseHandle(info.hProcess);
}

}  // namespace korvane::win
