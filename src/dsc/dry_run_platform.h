// The platform of a what-if run: everything is read as it is, nothing is written, deleted or
// started; each write, deletion and command that would have happened becomes a step, in order.
#pragma once
#include <map>

#include "engine/platform.h"

namespace korvane {

// Keys are opened for reading only; a key that does not exist and would have been created is
// kept as a name, and reads as empty.
class DryRunRegistry : public RegistryApi {
public:
    DryRunRegistry(RegistryApi& inner, std::vector<Str>& steps) : inner_(inner), steps_(steps) {}
    long OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) override;
    void CloseKey(Key key) override;
    long QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override;
    long SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size) override;
    long DeleteValue(Key key, const Str& name) override;
    long EnumSubKeys(Key key, std::vector<Str>* names) override;
    long CreateKeyNotLink(RootKey root, const Str& path, std::uint32_t access, Key* out) override {
        return OpenKey(root, path, access, true, out);
    }

private:
    struct Opened {
        Str path;
        bool real;
    };
    RegistryApi& inner_;
    std::vector<Str>& steps_;
    std::map<Key, Opened> keys_;
    Key nextMissing_ = ~Key(0);  // counts down: never a handle the real registry gives
};

// Programs that only read (the TRIM query) run; every other one is a step and counts as ended with 0.
class DryRunProcesses : public ProcessApi {
public:
    DryRunProcesses(ProcessApi& inner, std::vector<Str>& steps) : inner_(inner), steps_(steps) {}
    std::unique_ptr<Capture> StartCaptured(const Str& application, const Str& commandLine, const Str& directory,
                                           unsigned timeoutMs, size_t maxBytes) override {
        return inner_.StartCaptured(application, commandLine, directory, timeoutMs, maxBytes);
    }
    Started StartHidden(const Str& application, const Str& commandLine, const Str& directory) override;
    bool WaitFor(Started, unsigned) override { return true; }
    bool WaitForStarted(unsigned) override { return true; }
    std::optional<std::uint32_t> ExitCode(Started) override { return 0u; }
    void StartShown(const Str& application, const Str& commandLine) override;
    std::vector<ProcessEntry> Snapshot() override { return inner_.Snapshot(); }
    void Terminate(std::uint32_t pid) override;

private:
    ProcessApi& inner_;
    std::vector<Str>& steps_;
    Started next_ = 0;
};

// Reads pass through; a deletion is a step; nothing is created or replaced.
class DryRunFiles : public FileApi {
public:
    DryRunFiles(FileApi& inner, std::vector<Str>& steps) : inner_(inner), steps_(steps) {}
    bool FileExists(const Str& path) override { return inner_.FileExists(path); }
    bool PathExists(const Str& path) override { return inner_.PathExists(path); }
    bool CreateNewEmptyFile(const Str&) override { return false; }
    bool DeleteFile(const Str& path) override;
    std::optional<Str> FindFirstName(const Str& path) override { return inner_.FindFirstName(path); }
    bool ReadAll(const Str& path, std::size_t maxBytes, Bytes* out, Str* reason) override {
        return inner_.ReadAll(path, maxBytes, out, reason);
    }
    bool WriteAll(const Str&, const Bytes&, Str* reason) override;
    bool WriteProtected(const Str&, const Bytes&, Str* reason) override;
    bool ProtectedAsWritten(const Str& path) override { return inner_.ProtectedAsWritten(path); }
    unsigned AnsiCodePage() override { return inner_.AnsiCodePage(); }
    Str FromCodePage(unsigned codePage, const Bytes& bytes) override { return inner_.FromCodePage(codePage, bytes); }
    Bytes ToCodePage(unsigned codePage, const Str& text) override { return inner_.ToCodePage(codePage, text); }

private:
    FileApi& inner_;
    std::vector<Str>& steps_;
};

struct DryRunPlatform {
    explicit DryRunPlatform(Platform& inner)
        : registry(inner.registry, steps),
          processes(inner.processes, steps),
          files(inner.files, steps),
          platform{registry, inner.system, files, processes, inner.shell, inner.drives} {}
    std::vector<Str> steps;  // in English: "Set HKEY_LOCAL_MACHINE\...\Name to REG_DWORD 0", "Run ..."
    DryRunRegistry registry;
    DryRunProcesses processes;
    DryRunFiles files;
    Platform platform;
};

}  // namespace korvane
