#include "cli/logging_platform.h"
#include "cli/log_texts.h"

namespace korvane {

namespace {
Str RootName(RootKey root) { return root == RootKey::LocalMachine ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER"; }
}  // namespace

long LoggingRegistry::OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) {
    long r = inner_.OpenKey(root, path, access, create, out);
    if (r == kErrSuccess) paths_[*out] = RootName(root) + L"\\" + path;
    return r;
}

void LoggingRegistry::CloseKey(Key key) {
    paths_.erase(key);
    inner_.CloseKey(key);
}

long LoggingRegistry::QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data,
                                 std::uint32_t* size) {
    return inner_.QueryValue(key, name, type, data, size);
}

long LoggingRegistry::SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data,
                               std::uint32_t size) {
    long r = inner_.SetValue(key, name, type, data, size);
    log_.Step(logtext::kRegistry + paths_[key] + L"\\" + name +
              (r == kErrSuccess ? logtext::kWritten : logtext::kNotWritten));
    return r;
}

long LoggingRegistry::DeleteValue(Key key, const Str& name) {
    long r = inner_.DeleteValue(key, name);
    if (r == kErrSuccess) log_.Step(logtext::kRegistry + paths_[key] + L"\\" + name + logtext::kDeleted);
    return r;
}

long LoggingRegistry::EnumSubKeys(Key key, std::vector<Str>* names) { return inner_.EnumSubKeys(key, names); }

long LoggingRegistry::CreateKeyNotLink(RootKey root, const Str& path, std::uint32_t access, Key* out) {
    long r = inner_.CreateKeyNotLink(root, path, access, out);
    if (r == kErrSuccess) paths_[*out] = RootName(root) + L"\\" + path;
    return r;
}

std::unique_ptr<ProcessApi::Capture> LoggingProcesses::StartCaptured(const Str& application, const Str& commandLine,
                                                                     const Str& directory, unsigned timeoutMs,
                                                                     size_t maxBytes) {
    log_.Step(logtext::kQuery + commandLine);
    return inner_.StartCaptured(application, commandLine, directory, timeoutMs, maxBytes);
}

ProcessApi::Started LoggingProcesses::StartHidden(const Str& application, const Str& commandLine,
                                                  const Str& directory) {
    Started s = inner_.StartHidden(application, commandLine, directory);
    // One that could not start (a missing interpreter, an application-control policy) did nothing.
    if (s)
        log_.Step(logtext::kCommand + commandLine);
    else if (const std::uint32_t error = inner_.StartError())
        log_.Failure(Fill(logtext::kCommandNotStartedError, {std::to_wstring(error), commandLine}));
    else
        log_.Failure(logtext::kCommandNotStarted + commandLine);
    runs_.push_back({s, commandLine});
    return s;
}

}  // namespace korvane
