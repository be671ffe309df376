// An in-memory Windows for the unit tests (registry, files, processes, shell) and a machine that
// runs the engine on it. Everything that changes the system is also written to one journal, in order.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "engine/tuner.h"
#include "fake_drives.h"
#include "keys.h"

namespace korvane::test {

using Journal = std::vector<std::string>;

struct RegValue {
    std::uint32_t type = kRegNone;
    Bytes data;
};

class FakeRegistry : public RegistryApi {
public:
    explicit FakeRegistry(Journal& journal) : journal_(journal) {}

    // Paths: "HKLM\\SYSTEM\\..." or "HKCU\\..."; compared without regard to ASCII case, as Windows
    // does. A subkey is listed under the name it was created with; the journal names a key as the
    // program opened it, so a change of its letters shows there.
    void SetDword(const std::string& key, const std::string& name, std::uint32_t v);
    void SetString(const std::string& key, const std::string& name, const Str& v, std::uint32_t type = kRegSz);
    void SetMulti(const std::string& key, const std::string& name, const std::vector<Str>& items);
    void SetRaw(const std::string& key, const std::string& name, std::uint32_t type, const Bytes& data);
    void CreateKey(const std::string& key);
    void DeleteValue(const std::string& key, const std::string& name);
    void DeleteKey(const std::string& key);  // with its subkeys
    bool HasKey(const std::string& key) const;
    bool Has(const std::string& key, const std::string& name) const;
    const RegValue* Get(const std::string& key, const std::string& name) const;
    std::uint32_t Dword(const std::string& key,
                        const std::string& name) const;  // fails the test when absent or not a DWORD
    Str String(const std::string& key, const std::string& name) const;

    std::set<std::string> refuseWrites;          // "HKLM\\path\\name" (lower case not
                                                 // needed) whose writes fail
    std::set<std::string> refuseOpens;           // keys that do not open
    std::map<std::string, int> refuseNextOpens;  // keys whose next opens (this many) do not succeed
    std::vector<std::uint32_t> accessSeen;       // access masks of every open
    std::vector<std::string> opened;             // "HKLM\\path" of every open asked for, in order
    // Runs before each open that may create its key, with the key's "HKLM\\path": what another
    // process does meanwhile.
    std::function<void(const std::string&)> beforeCreatingOpen;
    // Runs after each value written or deleted, with its "HKLM\\path\\name".
    std::function<void(const std::string&)> afterWrite;
    int openKeys() const { return static_cast<int>(handles_.size()); }

    long OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) override;
    void CloseKey(Key key) override;
    long QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override;
    long SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size) override;
    long DeleteValue(Key key, const Str& name) override;
    long EnumSubKeys(Key key, std::vector<Str>* names) override;
    long CreateKeyNotLink(RootKey root, const Str& path, std::uint32_t access, Key* out) override;
    std::set<std::string> links;  // keys that are registry links ("HKCU\\..."), refused where not followed

private:
    struct KeyNode {
        std::map<std::string, std::pair<std::string, RegValue>> values;  // lower name -> (name, value)
        std::vector<std::string> subkeyOrder;                            // display names in creation order
    };
    KeyNode* Find(const std::string& path);
    const KeyNode* Find(const std::string& path) const;
    KeyNode& Ensure(const std::string& path);
    std::string PathOf(Key key) const;
    Journal& journal_;
    std::map<std::string, KeyNode> keys_;  // lower-case full path
    std::map<Key, std::string> handles_;   // the path as opened
    Key next_ = 0x100;
};

struct FakeSystem : SystemApi {
    explicit FakeSystem(Journal& j) : journal(j) {}
    Journal& journal;
    Str programPath = L"C:\\Users\\me\\Downloads\\Korvane x64.exe";
    Str windowsDir = L"C:\\Windows";
    Str systemDir = L"C:\\Windows\\system32";
    Str currentDir = L"C:\\Users\\me\\Downloads";
    bool wow64 = false;
    MutexOutcome mutex = MutexOutcome::Acquired;
    std::vector<Str> mutexNames;
    std::optional<Str> computerName = Str(L"DESKTOP-1");
    std::vector<unsigned> exitWindowsCalls;

    Str ProgramPath() override { return programPath; }
    Str WindowsDirectory() override { return windowsDir; }
    Str SystemDirectory() override { return systemDir; }
    Str CurrentDirectory() override { return currentDir; }
    bool IsWow64() override {
        journal.push_back("wow64?");
        return wow64;
    }
    MutexOutcome CreateInstanceMutex(const Str& name) override;
    std::optional<Str> ComputerName() override { return computerName; }
    Str LocalTimeText() override { return L"2026-12-16 10:00:00"; }
    Str UtcTimeText() override { return utcTime; }
    Str utcTime = L"2026-12-16T09:00:00Z";
    std::optional<CivilTime> lastStart = CivilTime{2026, 12, 16, 8, 0, 0};  // Windows started an hour before
    std::optional<CivilTime> LastStartUtc() override { return lastStart; }
    // Moscow's time zone, which has no daylight saving time; nullopt: the time zone is unknown.
    std::optional<int> utcOffsetHours = 3;
    std::optional<CivilTime> LocalTimeOf(const CivilTime& utc) override;
    bool ExitWindowsPrivileged(unsigned flags) override;
    // The console's Ctrl+C, as a test presses it (from a hook of another fake, at a chosen step).
    bool stopRequested = false;
    bool StopRequested() override { return stopRequested; }
};

// Paths are full Windows paths or names relative to the current directory.
struct FakeFiles : FileApi {
    FakeFiles(Journal& j, FakeSystem& s) : journal(j), system(s) {}
    Journal& journal;
    FakeSystem& system;
    std::map<std::string, Bytes> files;  // lower-case full path
    std::set<std::string> directories;
    std::set<std::string> readOnly;  // files that cannot be written or created
    std::set<std::string> unreadable;
    std::set<std::string> userOwned;       // files owned by neither Administrators nor SYSTEM
    std::set<std::string> protectedFiles;  // written with the protected security descriptor
    std::set<std::string> foreignRights;   // files whose access rights are not the protected ones
    std::vector<std::size_t> readLimits;   // maxBytes of every ReadAll, in order
    std::vector<std::string> reads;        // the full path of every ReadAll, in order
    bool cannotCreateInCurrentDir = false;

    std::string Full(const Str& path) const;
    void Put(const Str& path, const std::string& bytes);
    bool Has(const Str& path) const;
    std::string Content(const Str& path) const;

    bool FileExists(const Str& path) override;
    bool PathExists(const Str& path) override;
    bool CreateNewEmptyFile(const Str& path) override;
    bool DeleteFile(const Str& path) override;
    std::optional<Str> FindFirstName(const Str& path) override;
    bool ReadAll(const Str& path, std::size_t maxBytes, Bytes* out, Str* reason) override;
    bool WriteAll(const Str& path, const Bytes& data, Str* reason) override;
    bool WriteProtected(const Str& path, const Bytes& data, Str* reason) override;
    bool ProtectedAsWritten(const Str& path) override;
    unsigned AnsiCodePage() override { return 1251; }
    Str FromCodePage(unsigned codePage, const Bytes& bytes) override;
    Bytes ToCodePage(unsigned codePage, const Str& text) override;
};

struct FakeProcesses : ProcessApi {
    explicit FakeProcesses(Journal& j) : journal(j) {}
    Journal& journal;
    std::optional<Bytes> trimAnswer = Bytes();  // nullopt: the console cannot be started
    std::vector<std::string> captured;          // "application|command line|directory" of each capture
    unsigned lastTimeout = 0;
    size_t lastMaxBytes = 0;
    std::vector<ProcessEntry> running;
    std::vector<std::uint32_t> terminated;
    std::vector<unsigned> waits;
    // "application|command line|directory" of every hidden start. The journal has "cmd /c ..." for
    // the command interpreter, "wmic ..." and "powershell ..." for those started directly.
    std::vector<std::string> started;

    // Only the "/c ..." parameter texts of the command interpreter's hidden commands, in order.
    std::vector<std::string> Commands() const;

    // Runs at once; the answer waits in the capture until collected.
    std::unique_ptr<Capture> StartCaptured(const Str& application, const Str& commandLine, const Str& directory,
                                           unsigned timeoutMs, size_t maxBytes) override;
    Started StartHidden(const Str& application, const Str& commandLine, const Str& directory) override;
    bool WaitFor(Started program, unsigned timeoutMs) override;
    bool WaitForStarted(unsigned timeoutMs) override;
    // Hidden commands that contain a key's text end with its exit code; the others with what the
    // tool answered (answers, by token), else 0.
    std::map<std::string, std::uint32_t> exitCodes;
    std::map<Started, std::uint32_t> answers;
    std::vector<std::string> cannotStart;  // hidden commands containing one of these do not start ...
    std::uint32_t startError = 2;          // ... with this error (ERROR_FILE_NOT_FOUND)
    std::uint32_t StartError() override { return startError; }
    std::vector<std::string> endUnknown;  // ... end, but their exit code cannot be read
    std::optional<std::uint32_t> ExitCode(Started program) override;
    // Hidden commands that contain one of these texts are still running when waited for; a wait
    // on such a command is journalled as "wait <its journal entry>" and lets it end (or, in
    // hang, never).
    std::vector<std::string> slow;
    bool hang = false;
    // Runs once while such a command is waited for: what the user does meanwhile.
    std::function<void()> whileWaiting;
    // The same while every started command is waited for (WaitForStarted).
    std::function<void()> whileWaitingForAll;
    // What a hidden command does to the machine, as the real tool would (the machine sets it).
    std::function<void(const std::string& entry)> effect;
    std::vector<std::string> withoutEffect;   // commands containing one of these do nothing
    std::vector<std::string> startedEntries;  // journal entry of each started token, from 1
    void StartShown(const Str& application, const Str& commandLine) override;
    std::vector<ProcessEntry> Snapshot() override { return running; }
    void Terminate(std::uint32_t pid) override;
};

struct FakeShell : ShellApi {
    explicit FakeShell(Journal& j) : journal(j) {}
    Journal& journal;
    bool desktopShell = false;  // whether ExecuteUnelevated finds the desktop's shell
    bool shellToken = false;    // whether StartAsShellUser finds a shell window with a usable token
    bool ExecuteUnelevated(const Str& verb, const Str& file, const Str& parameters, const Str& directory,
                           int show) override;
    bool StartAsShellUser(const Str& application, const Str& commandLine, const Str& directory) override;
    void ShowProperties(const Str& path) override;
};

// A whole machine with sensible defaults: Windows 8.1 client, every option value present
// in its "off" state, search and defragmentation services present, one page file, an AHCI
// driver in use, and the original values kept by an earlier run.
struct Machine {
    Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    Journal journal;
    FakeRegistry registry{journal};
    FakeSystem system{journal};
    FakeFiles files{journal, system};
    FakeProcesses processes{journal};
    FakeShell shell{journal};
    FakeDrives drives;
    Platform platform{registry, system, files, processes, shell, drives};

    // The engine's start, as the program's start-up runs it: the gates, the original values, the
    // TRIM query and the state reading. A refusal stays in gate, a failure's text in error.
    Tuner& Start(BuildInfo build = BuildInfo{});
    // Start, then the journal forgotten: what follows is what the test does.
    Tuner& Started(BuildInfo build = BuildInfo{});
    Tuner& tuner() { return *tuner_; }
    Tuner::Gate gate = Tuner::Gate::Passed;
    std::optional<std::string> error;
    bool Ticked(Option o) const { return tuner_->plan().Ticked(o); }
    // Apply, its failure's text kept in error; false when it failed.
    bool Apply();

    // A machine this program never ran on: no record of the original values, no restore script.
    void ForgetOriginalValues();

    // Journal entries that start with the prefix, in order; as Changes, without the program's note.
    std::vector<std::string> Entries(const std::string& prefix) const;
    // The registry writes, commands and file deletions, in order; not the note of what the
    // program wrote (under HKLM\SOFTWARE\Korvane\Written and WrittenAt), which value_sources tests.
    std::vector<std::string> Changes() const;
    // A service's running state as sc sees it (lower-case name); unset, an automatic one runs.
    std::map<std::string, bool> serviceRunning;

    void ClearJournal() {
        journal.clear();
        processes.captured.clear();
        processes.started.clear();
    }

private:
    // sc config, fsutil behavior set and powercfg /h change the registry and files as they do;
    // sc answers as Windows' own: 1060 for a service not installed, 1062 for a stop of a stopped
    // one, 1056 for a start of a running one, 1058 for a start of a disabled one.
    void ToolEffect(const std::string& entry);
    std::uint32_t ServiceControl(const std::string& verb, const std::string& service);
    std::unique_ptr<Tuner> tuner_;
};

std::string Narrow(const Str& s);
Bytes B(const std::string& s);

}  // namespace korvane::test
