// Every change a silent run makes to the system, as a step of its log.
#pragma once
#include <map>

#include "cli/step_log.h"
#include "engine/platform.h"

namespace korvane {

// Every write to the registry becomes a step of the log.
class LoggingRegistry : public RegistryApi {
public:
    LoggingRegistry(RegistryApi& inner, StepLog& log) : inner_(inner), log_(log) {}
    long OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) override;
    void CloseKey(Key key) override;
    long QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override;
    long SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size) override;
    long DeleteValue(Key key, const Str& name) override;
    long EnumSubKeys(Key key, std::vector<Str>* names) override;
    long CreateKeyNotLink(RootKey root, const Str& path, std::uint32_t access, Key* out) override;

private:
    RegistryApi& inner_;
    StepLog& log_;
    std::map<Key, Str> paths_;
};

// Every program started becomes a step of the log.
class LoggingProcesses : public ProcessApi {
public:
    LoggingProcesses(ProcessApi& inner, StepLog& log) : inner_(inner), log_(log) {}
    std::unique_ptr<Capture> StartCaptured(const Str& application, const Str& commandLine, const Str& directory,
                                           unsigned timeoutMs, size_t maxBytes) override;
    Started StartHidden(const Str& application, const Str& commandLine, const Str& directory) override;
    std::uint32_t StartError() override { return inner_.StartError(); }
    bool WaitFor(Started program, unsigned timeoutMs) override { return inner_.WaitFor(program, timeoutMs); }
    bool WaitForStarted(unsigned timeoutMs) override { return inner_.WaitForStarted(timeoutMs); }
    std::optional<std::uint32_t> ExitCode(Started program) override { return inner_.ExitCode(program); }
    void StartShown(const Str& application, const Str& commandLine) override {
        inner_.StartShown(application, commandLine);
    }
    std::vector<ProcessEntry> Snapshot() override { return inner_.Snapshot(); }
    void Terminate(std::uint32_t pid) override { inner_.Terminate(pid); }

    // Every program asked for, with its command line, in order.
    struct Run {
        Started program;  // 0: it could not start
        Str commandLine;
    };
    const std::vector<Run>& Runs() const { return runs_; }

private:
    ProcessApi& inner_;
    StepLog& log_;
    std::vector<Run> runs_;
};

// The platform with both of them in place.
struct LoggingPlatform {
    LoggingPlatform(Platform& inner, StepLog& log)
        : registry(inner.registry, log), processes(inner.processes, log), platform{registry,    inner.system,
                                                                                   inner.files, processes,
                                                                                   inner.shell, inner.drives} {}
    LoggingRegistry registry;
    LoggingProcesses processes;
    Platform platform;
};

}  // namespace korvane
