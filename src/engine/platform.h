// What the program needs from Windows, as interfaces: a Win32 implementation
// lives in src/win, an in-memory one in the unit tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include "engine/text.h"

namespace korvane {

class DriveApi;  // engine/drive_facts.h

// Win32 values the engine speaks in.
enum : std::uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegMultiSz = 7,
};
enum : std::uint32_t {
    kKeyRead = 0x20019,
    kKeyAllAccess = 0xF003F,
    kKeyWow64_64 = 0x0100,
    kAccessRule = kKeyAllAccess | kKeyWow64_64,  // 0xF013F
};
enum : long { kErrSuccess = 0, kErrFileNotFound = 2, kErrAccessDenied = 5, kErrInvalidHandle = 6, kErrMoreData = 234 };

enum class RootKey { LocalMachine, CurrentUser };

// Mirrors the registry calls the registry class makes; results are Win32 error codes.
class RegistryApi {
public:
    using Key = std::uintptr_t;  // 0: no key
    virtual ~RegistryApi() = default;
    // path never starts with a backslash
    virtual long OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) = 0;
    virtual void CloseKey(Key key) = 0;
    // data may be null to ask only for type and size; *size is in bytes
    virtual long QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) = 0;
    virtual long SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data,
                          std::uint32_t size) = 0;
    virtual long DeleteValue(Key key, const Str& name) = 0;
    virtual long EnumSubKeys(Key key, std::vector<Str>* names) = 0;
    // Opens the key itself, created when missing, never following a registry link at it: a key that
    // is a link is refused (kErrAccessDenied) and nothing stays open.
    virtual long CreateKeyNotLink(RootKey root, const Str& path, std::uint32_t access, Key* out) = 0;
};

enum class MutexOutcome { Acquired, Abandoned, TimedOut, Failed };

// A date and time by its fields, month and day from 1.
struct CivilTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct ProcessEntry {
    std::uint32_t pid = 0;
    Str exeFile;  // the program file's name as the process list gives it
};

class SystemApi {
public:
    virtual ~SystemApi() = default;
    virtual Str ProgramPath() = 0;       // full path of the running program file
    virtual Str WindowsDirectory() = 0;  // empty on failure
    virtual Str SystemDirectory() = 0;   // empty on failure
    virtual Str CurrentDirectory() = 0;
    virtual bool IsWow64() = 0;  // a 32-bit program on 64-bit Windows
    // Takes the one-per-machine mutex of that name, in a namespace only administrators can make,
    // without waiting; held for the process's life.
    virtual MutexOutcome CreateInstanceMutex(const Str& name) = 0;
    virtual std::optional<Str> ComputerName() = 0;
    // The local date and time as "YYYY-MM-DD hh:mm:ss".
    virtual Str LocalTimeText() = 0;
    // The time in UTC as ISO 8601 has it: "YYYY-MM-DDThh:mm:ssZ".
    virtual Str UtcTimeText() = 0;
    // A time in UTC as this computer's time zone has it (with that date's daylight saving time);
    // nullopt when it cannot be told.
    virtual std::optional<CivilTime> LocalTimeOf(const CivilTime&) { return std::nullopt; }
    // When Windows last started, in UTC, to the second; nullopt when it cannot be told.
    virtual std::optional<CivilTime> LastStartUtc() { return std::nullopt; }
    // Ends the Windows session as the flags say (EWX_*), with the shutdown privilege.
    virtual bool ExitWindowsPrivileged(unsigned flags) = 0;
    // Whether the run was asked to stop (the console's Ctrl+C, Ctrl+Break, its console closed);
    // asked from another thread at any moment, never taken back. The window is never asked.
    virtual bool StopRequested() = 0;
};

class FileApi {
public:
    virtual ~FileApi() = default;
    virtual bool FileExists(const Str& path) = 0;  // a regular file (a directory does not count)
    virtual bool PathExists(const Str& path) = 0;  // file or directory
    // Create-new only, then closed; a bare name in the working folder as ReadAll finds it, a link
    // under the name counting as taken.
    virtual bool CreateNewEmptyFile(const Str& path) = 0;
    virtual bool DeleteFile(const Str& path) = 0;  // a bare name: the name itself, never a link's target
    // Directory search including hidden and system files: the name found, if any.
    virtual std::optional<Str> FindFirstName(const Str& path) = 0;
    // Reads at most maxBytes of the file (a longer file gives its first maxBytes). A bare name is in
    // the working folder; any other path is walked from its root (safety/path_walk.h): no symbolic link or
    // junction on the way or under the name, nothing but a disk file. On failure the reason text.
    virtual bool ReadAll(const Str& path, std::size_t maxBytes, Bytes* out, Str* reason) = 0;
    // Creates or replaces the file, in its folder found as ReadAll finds it, through a temporary file
    // beside it that keeps what the old file had (safety/file_replace.h): a link under the name is
    // replaced, never written through; on failure the old file is untouched.
    virtual bool WriteAll(const Str& path, const Bytes& data, Str* reason) = 0;
    // As WriteAll, but the file takes a protected security descriptor of its own, whatever stood
    // under the name: full control for SYSTEM and Administrators, reading for Users.
    virtual bool WriteProtected(const Str& path, const Bytes& data, Str* reason) = 0;
    // Whether the file is as WriteProtected leaves it: owned by the Administrators group or SYSTEM,
    // with exactly the protected access rights it gives (a link under the name: false). The name is
    // found as ReadAll finds it.
    virtual bool ProtectedAsWritten(const Str& path) = 0;
    virtual unsigned AnsiCodePage() = 0;
    virtual Str FromCodePage(unsigned codePage, const Bytes& bytes) = 0;
    virtual Bytes ToCodePage(unsigned codePage, const Str& text) = 0;
};

class ProcessApi {
public:
    virtual ~ProcessApi() = default;
    // A hidden console program started now with its standard output on a pipe, collected later,
    // so that the caller can go on meanwhile.
    class Capture {
    public:
        // One dropped uncollected is stopped: what it started is ended.
        virtual ~Capture() = default;
        // Waits for at most maxBytes of the output; ends the program and what it started after
        // timeoutMs, or once it has exited and the pipe stays empty for a short grace. nullopt:
        // could not start. Once.
        virtual std::optional<Bytes> Collect() = 0;
    };
    virtual std::unique_ptr<Capture> StartCaptured(const Str& application, const Str& commandLine, const Str& directory,
                                                   unsigned timeoutMs, size_t maxBytes) = 0;
    // Starts a hidden program and keeps its handle until it has ended; not waited for.
    // Returns a token for WaitFor; 0 when it could not start.
    using Started = std::uint64_t;
    virtual Started StartHidden(const Str& application, const Str& commandLine, const Str& directory) = 0;
    // The system's error code of the last StartHidden that could not start; 0 when unknown.
    virtual std::uint32_t StartError() { return 0; }
    // Wait at most timeoutMs, keeping the window's message queue served; true when the programs
    // have ended. WaitFor: one program; WaitForStarted: every one still running.
    virtual bool WaitFor(Started program, unsigned timeoutMs) = 0;
    virtual bool WaitForStarted(unsigned timeoutMs) = 0;
    // The exit code of a started program that has ended; nullopt while it runs, or when unknown.
    virtual std::optional<std::uint32_t> ExitCode(Started program) = 0;
    // Starts a program shown normally, in the system directory; not waited for, result not examined.
    virtual void StartShown(const Str& application, const Str& commandLine) = 0;
    virtual std::vector<ProcessEntry> Snapshot() = 0;
    // Ends the process the last Snapshot listed under pid; never one that took the id after the
    // snapshot (safety/process_tree.h, EndListed).
    virtual void Terminate(std::uint32_t pid) = 0;
};

class ShellApi {
public:
    virtual ~ShellApi() = default;
    // Opens the file with the verb through the desktop's shell, which runs unelevated. False when
    // no desktop shell is reachable; then nothing was started.
    virtual bool ExecuteUnelevated(const Str& verb, const Str& file, const Str& parameters, const Str& directory,
                                   int show) = 0;
    // Starts a program shown normally as the desktop's user, in that user's environment. False, with
    // nothing started, when there is no desktop's user or their token is elevated or unusable.
    virtual bool StartAsShellUser(const Str& application, const Str& commandLine, const Str& directory) = 0;
    // The shell's properties window of the path.
    virtual void ShowProperties(const Str& path) = 0;
};

struct Platform {
    RegistryApi& registry;
    SystemApi& system;
    FileApi& files;
    ProcessApi& processes;
    ShellApi& shell;
    DriveApi& drives;
};

}  // namespace korvane
