#include "win/win_system.h"

#include <aclapi.h>
#include <sddl.h>

#include "safety/instance_lock.h"

#if defined(__i386__)
#include <intrin.h>
#endif

namespace korvane::win {

namespace {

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

}  // namespace

Str WindowsDirectoryPath() {
    return GrowingPath([](wchar_t* b, UINT n) { return GetWindowsDirectoryW(b, n); });
}

Str SystemDirectoryPath() {
    return GrowingPath([](wchar_t* b, UINT n) { return GetSystemDirectoryW(b, n); });
}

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

}  // namespace korvane::win
