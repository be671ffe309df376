#include "machine.h"

#include "engine/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace korvane::test {

std::string Narrow(const Str& s) { return StrToUtf8(s); }
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

namespace {
std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}
std::string Parent(const std::string& path) {
    size_t p = path.rfind('\\');
    return p == std::string::npos ? std::string() : path.substr(0, p);
}
std::string Leaf(const std::string& path) {
    size_t p = path.rfind('\\');
    return p == std::string::npos ? path : path.substr(p + 1);
}
std::string Describe(std::uint32_t type, const Bytes& d) {
    if (type == kRegDword && d.size() == 4)
        return "dword " + std::to_string(d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24));
    if (type == kRegSz || type == kRegExpandSz) {
        Str s;
        for (size_t i = 0; i + 1 < d.size(); i += 2) {
            wchar_t c = static_cast<wchar_t>(d[i] | (d[i + 1] << 8));
            if (!c) break;
            s += c;
        }
        return "sz " + Narrow(s);
    }
    return "type" + std::to_string(type) + " (" + std::to_string(d.size()) + " bytes)";
}
}  // namespace

// ---- registry

FakeRegistry::KeyNode* FakeRegistry::Find(const std::string& path) {
    auto it = keys_.find(Lower(path));
    return it == keys_.end() ? nullptr : &it->second;
}
const FakeRegistry::KeyNode* FakeRegistry::Find(const std::string& path) const {
    auto it = keys_.find(Lower(path));
    return it == keys_.end() ? nullptr : &it->second;
}
FakeRegistry::KeyNode& FakeRegistry::Ensure(const std::string& path) {
    if (KeyNode* k = Find(path)) return *k;
    std::string parent = Parent(path);
    if (!parent.empty()) Ensure(parent).subkeyOrder.push_back(Leaf(path));
    return keys_[Lower(path)];
}
void FakeRegistry::CreateKey(const std::string& key) { Ensure(key); }
void FakeRegistry::SetRaw(const std::string& key, const std::string& name, std::uint32_t type, const Bytes& data) {
    Ensure(key).values[Lower(name)] = {name, RegValue{type, data}};
}
void FakeRegistry::SetDword(const std::string& key, const std::string& name, std::uint32_t v) {
    SetRaw(key, name, kRegDword,
           Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                 static_cast<std::uint8_t>(v >> 24)});
}
void FakeRegistry::SetString(const std::string& key, const std::string& name, const Str& v, std::uint32_t type) {
    Bytes b;
    for (wchar_t c : v) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    SetRaw(key, name, type, b);
}
void FakeRegistry::SetMulti(const std::string& key, const std::string& name, const std::vector<Str>& items) {
    SetRaw(key, name, kRegMultiSz, EncodeMultiString(items));
}
void FakeRegistry::DeleteValue(const std::string& key, const std::string& name) {
    if (KeyNode* k = Find(key)) k->values.erase(Lower(name));
}
void FakeRegistry::DeleteKey(const std::string& key) {
    const std::string lower = Lower(key);
    for (auto it = keys_.begin(); it != keys_.end();)
        it = it->first == lower || it->first.rfind(lower + "\\", 0) == 0 ? keys_.erase(it) : std::next(it);
    if (KeyNode* parent = Find(Parent(key))) {
        auto& order = parent->subkeyOrder;
        order.erase(std::remove_if(order.begin(), order.end(),
                                   [&](const std::string& n) { return Lower(n) == Lower(Leaf(key)); }),
                    order.end());
    }
}
bool FakeRegistry::HasKey(const std::string& key) const { return Find(key) != nullptr; }
const RegValue* FakeRegistry::Get(const std::string& key, const std::string& name) const {
    const KeyNode* k = Find(key);
    if (!k) return nullptr;
    auto it = k->values.find(Lower(name));
    return it == k->values.end() ? nullptr : &it->second.second;
}
bool FakeRegistry::Has(const std::string& key, const std::string& name) const { return Get(key, name) != nullptr; }
std::uint32_t FakeRegistry::Dword(const std::string& key, const std::string& name) const {
    const RegValue* v = Get(key, name);
    EXPECT_TRUE(v && v->type == kRegDword && v->data.size() == 4) << key << "\\" << name;
    if (!v || v->data.size() != 4) return 0xDEADBEEF;
    return v->data[0] | (v->data[1] << 8) | (v->data[2] << 16) | (static_cast<std::uint32_t>(v->data[3]) << 24);
}
Str FakeRegistry::String(const std::string& key, const std::string& name) const {
    const RegValue* v = Get(key, name);
    EXPECT_TRUE(v && (v->type == kRegSz || v->type == kRegExpandSz)) << key << "\\" << name;
    Str s;
    if (!v) return s;
    for (size_t i = 0; i + 1 < v->data.size(); i += 2) {
        wchar_t c = static_cast<wchar_t>(v->data[i] | (v->data[i + 1] << 8));
        if (!c) break;
        s += c;
    }
    return s;
}
std::string FakeRegistry::PathOf(Key key) const {
    auto it = handles_.find(key);
    return it == handles_.end() ? std::string() : it->second;
}

long FakeRegistry::OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) {
    accessSeen.push_back(access);
    std::string full = std::string(root == RootKey::LocalMachine ? "HKLM" : "HKCU") + "\\" + Narrow(path);
    opened.push_back(full);
    if (!path.empty() && path[0] == L'\\') return 161;  // ERROR_BAD_PATHNAME, as Windows answers a leading backslash
    if (create && beforeCreatingOpen) beforeCreatingOpen(full);
    for (const auto& r : refuseOpens)
        if (Lower(r) == Lower(full)) return kErrAccessDenied;
    for (auto& [key, count] : refuseNextOpens)
        if (count > 0 && Lower(key) == Lower(full)) return --count, kErrAccessDenied;
    if (!Find(full)) {
        if (!create) return kErrFileNotFound;
        Ensure(full);
        journal_.push_back("reg create " + full);
    }
    *out = next_++;
    handles_[*out] = full;  // as the program spells it, which the journal shows
    return kErrSuccess;
}
long FakeRegistry::CreateKeyNotLink(RootKey root, const Str& path, std::uint32_t access, Key* out) {
    const std::string full = std::string(root == RootKey::LocalMachine ? "HKLM" : "HKCU") + "\\" + Narrow(path);
    for (const auto& l : links)
        if (Lower(l) == Lower(full)) {
            opened.push_back(full);
            return kErrAccessDenied;
        }
    return OpenKey(root, path, access, true, out);
}
void FakeRegistry::CloseKey(Key key) { handles_.erase(key); }
long FakeRegistry::QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) {
    std::string path = PathOf(key);
    if (path.empty()) return kErrInvalidHandle;
    const RegValue* v = Get(path, Narrow(name));
    if (!v) return kErrFileNotFound;
    *type = v->type;
    std::uint32_t need = static_cast<std::uint32_t>(v->data.size());
    if (!data) {
        *size = need;
        return kErrSuccess;
    }
    if (*size < need) {
        *size = need;
        return kErrMoreData;
    }
    std::copy(v->data.begin(), v->data.end(), data);
    *size = need;
    return kErrSuccess;
}
long FakeRegistry::SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data,
                            std::uint32_t size) {
    std::string path = PathOf(key);
    if (path.empty()) return kErrInvalidHandle;
    std::string full = path + "\\" + Narrow(name);
    for (const auto& r : refuseWrites)
        if (Lower(r) == Lower(full)) return kErrAccessDenied;
    Bytes b(data, data + size);
    journal_.push_back("reg set " + full + " = " + Describe(type, b));
    SetRaw(path, Narrow(name), type, b);
    if (afterWrite) afterWrite(full);
    return kErrSuccess;
}
long FakeRegistry::DeleteValue(Key key, const Str& name) {
    std::string path = PathOf(key);
    if (path.empty()) return kErrInvalidHandle;
    if (!Has(path, Narrow(name))) return kErrFileNotFound;
    journal_.push_back("reg delete " + path + "\\" + Narrow(name));
    DeleteValue(path, Narrow(name));
    if (afterWrite) afterWrite(path + "\\" + Narrow(name));
    return kErrSuccess;
}
long FakeRegistry::EnumSubKeys(Key key, std::vector<Str>* names) {
    std::string path = PathOf(key);
    if (path.empty()) return kErrInvalidHandle;
    names->clear();
    for (const auto& n : Find(path)->subkeyOrder) names->push_back(Utf8ToStr(n));
    return kErrSuccess;
}

// ---- system

MutexOutcome FakeSystem::CreateInstanceMutex(const Str& name) {
    mutexNames.push_back(name);
    journal.push_back("mutex " + Narrow(name));
    return mutex;
}
std::optional<CivilTime> FakeSystem::LocalTimeOf(const CivilTime& utc) {
    if (!utcOffsetHours) return std::nullopt;
    // Whole hours east of UTC: at most a day forward or back.
    auto daysIn = [](int y, int m) {
        static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 29 : kDays[m - 1];
    };
    CivilTime t = utc;
    t.hour += *utcOffsetHours;
    if (t.hour >= 24) {
        t.hour -= 24;
        if (++t.day > daysIn(t.year, t.month)) {
            t.day = 1;
            if (++t.month > 12) t.month = 1, ++t.year;
        }
    } else if (t.hour < 0) {
        t.hour += 24;
        if (--t.day < 1) {
            if (--t.month < 1) t.month = 12, --t.year;
            t.day = daysIn(t.year, t.month);
        }
    }
    return t;
}
bool FakeSystem::ExitWindowsPrivileged(unsigned flags) {
    exitWindowsCalls.push_back(flags);
    journal.push_back("exitwindows " + std::to_string(flags));
    return true;
}

// ---- files

std::string FakeFiles::Full(const Str& path) const {
    std::string p = Narrow(path);
    bool absolute = p.size() >= 2 && p[1] == ':';
    return Lower(absolute ? p : Narrow(system.currentDir) + "\\" + p);
}
void FakeFiles::Put(const Str& path, const std::string& bytes) {
    files[Full(path)] = Bytes(bytes.begin(), bytes.end());
}
bool FakeFiles::Has(const Str& path) const { return files.count(Full(path)) > 0; }
std::string FakeFiles::Content(const Str& path) const {
    auto it = files.find(Full(path));
    return it == files.end() ? std::string() : std::string(it->second.begin(), it->second.end());
}
bool FakeFiles::FileExists(const Str& path) { return files.count(Full(path)) > 0; }
bool FakeFiles::PathExists(const Str& path) { return files.count(Full(path)) || directories.count(Full(path)); }
bool FakeFiles::CreateNewEmptyFile(const Str& path) {
    std::string f = Full(path);
    if (path.empty() || path == L"\\" || cannotCreateInCurrentDir || files.count(f) || directories.count(f) ||
        readOnly.count(f))
        return false;
    files[f] = Bytes();
    journal.push_back("file create " + f);
    return true;
}
bool FakeFiles::DeleteFile(const Str& path) {
    std::string f = Full(path);
    journal.push_back("file delete " + f);
    return files.erase(f) > 0;
}
std::optional<Str> FakeFiles::FindFirstName(const Str& path) {
    std::string f = Full(path);
    auto it = files.find(f);
    if (it == files.end()) return std::nullopt;
    return Utf8ToStr(f.substr(f.rfind('\\') + 1));
}
bool FakeFiles::ReadAll(const Str& path, std::size_t maxBytes, Bytes* out, Str* reason) {
    std::string f = Full(path);
    readLimits.push_back(maxBytes);
    reads.push_back(f);
    if (unreadable.count(f) || !files.count(f)) {
        *reason = L"Access is denied";
        return false;
    }
    const Bytes& all = files[f];
    out->assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(maxBytes, all.size())));
    return true;
}
bool FakeFiles::WriteAll(const Str& path, const Bytes& data, Str* reason) {
    std::string f = Full(path);
    if (readOnly.count(f) || directories.count(f)) {
        *reason = L"Access is denied";
        return false;
    }
    files[f] = data;
    journal.push_back("file write " + f);
    return true;
}
bool FakeFiles::WriteProtected(const Str& path, const Bytes& data, Str* reason) {
    std::string f = Full(path);
    if (readOnly.count(f) || directories.count(f) ||
        (cannotCreateInCurrentDir && !(path.size() >= 2 && path[1] == L':'))) {
        *reason = L"Access is denied";
        return false;
    }
    files[f] = data;
    userOwned.erase(f);
    foreignRights.erase(f);
    protectedFiles.insert(f);
    journal.push_back("file write-protected " + f);
    return true;
}
bool FakeFiles::ProtectedAsWritten(const Str& path) {
    std::string f = Full(path);
    return files.count(f) && !userOwned.count(f) && !foreignRights.count(f);
}
Str FakeFiles::FromCodePage(unsigned codePage, const Bytes& bytes) {
    Str s;
    for (std::uint8_t b : bytes) {
        if (codePage == 1251 && b >= 0xC0)
            s += static_cast<wchar_t>(0x410 + (b - 0xC0));
        else
            s += static_cast<wchar_t>(b);
    }
    return s;
}
Bytes FakeFiles::ToCodePage(unsigned, const Str& text) {
    Bytes b;
    for (wchar_t c : text)
        b.push_back(c >= 0x410 && c <= 0x44F ? static_cast<std::uint8_t>(c - 0x410 + 0xC0)
                                             : static_cast<std::uint8_t>(c < 256 ? c : '?'));
    return b;
}

// ---- processes and shell

std::vector<std::string> FakeProcesses::Commands() const {
    std::vector<std::string> out;
    for (const auto& e : journal)
        if (e.rfind("cmd ", 0) == 0) out.push_back(e.substr(4));
    return out;
}
namespace {
struct FakeCapture : ProcessApi::Capture {
    explicit FakeCapture(std::optional<Bytes> answer) : answer(std::move(answer)) {}
    std::optional<Bytes> answer;
    std::optional<Bytes> Collect() override { return answer; }
};
}  // namespace
std::unique_ptr<ProcessApi::Capture> FakeProcesses::StartCaptured(const Str& application, const Str& commandLine,
                                                                  const Str& directory, unsigned timeoutMs,
                                                                  size_t maxBytes) {
    captured.push_back(Narrow(application) + "|" + Narrow(commandLine) + "|" + Narrow(directory));
    lastTimeout = timeoutMs;
    lastMaxBytes = maxBytes;
    journal.push_back("query " + Narrow(commandLine));
    return std::make_unique<FakeCapture>(trimAnswer);
}
ProcessApi::Started FakeProcesses::StartHidden(const Str& application, const Str& commandLine, const Str& directory) {
    std::string line = Narrow(commandLine);
    std::string app = Narrow(application);
    started.push_back(app + "|" + line + "|" + Narrow(directory));
    EXPECT_EQ(Narrow(directory), "C:\\Windows\\system32");
    for (const std::string& w : cannotStart)
        if (line.find(w) != std::string::npos) return journal.push_back("not started " + line), 0;
    // Every hidden program starts by its full path, which also begins its command line.
    EXPECT_EQ(line.rfind("\"" + app + "\" ", 0), 0u) << line;
    if (app == "C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe") {
        journal.push_back("powershell " + line.substr(app.size() + 3));
    } else if (app == "C:\\Windows\\system32\\wbem\\WMIC.exe") {
        journal.push_back("wmic " + line.substr(app.size() + 3));
    } else {
        EXPECT_EQ(app, "C:\\Windows\\system32\\cmd.exe");
        std::string prefix = "\"" + app + "\" /d ";
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        journal.push_back("cmd " + line.substr(prefix.size()));
    }
    startedEntries.push_back(journal.back());
    bool inert = false;
    for (const std::string& w : withoutEffect) inert = inert || line.find(w) != std::string::npos;
    if (effect && !inert) effect(journal.back());
    return startedEntries.size();
}
bool FakeProcesses::WaitFor(Started program, unsigned timeoutMs) {
    waits.push_back(timeoutMs);
    if (program == 0 || program > startedEntries.size()) return true;
    const std::string& entry = startedEntries[program - 1];
    for (const std::string& s : slow)
        if (entry.find(s) != std::string::npos) {
            journal.push_back("wait " + entry);
            if (auto meanwhile = std::exchange(whileWaiting, nullptr)) meanwhile();
            return !hang;
        }
    return true;
}
std::optional<std::uint32_t> FakeProcesses::ExitCode(Started program) {
    if (program == 0 || program > startedEntries.size()) return std::nullopt;
    if (hang) return std::nullopt;
    for (const std::string& w : endUnknown)
        if (startedEntries[program - 1].find(w) != std::string::npos) return std::nullopt;
    for (const auto& [text, code] : exitCodes)
        if (startedEntries[program - 1].find(text) != std::string::npos) return code;
    auto answer = answers.find(program);
    return answer == answers.end() ? 0 : answer->second;
}
bool FakeProcesses::WaitForStarted(unsigned timeoutMs) {
    waits.push_back(timeoutMs);
    journal.push_back("wait commands");
    if (auto meanwhile = std::exchange(whileWaitingForAll, nullptr)) meanwhile();
    return !hang;
}
void FakeProcesses::StartShown(const Str& application, const Str& commandLine) {
    journal.push_back("start " + Narrow(application) + " | " + Narrow(commandLine));
}
void FakeProcesses::Terminate(std::uint32_t pid) {
    terminated.push_back(pid);
    journal.push_back("terminate " + std::to_string(pid));
}

bool FakeShell::StartAsShellUser(const Str& application, const Str& commandLine, const Str& directory) {
    journal.push_back("as shell user " + std::string(shellToken ? "" : "(none) ") + Narrow(application) + " | " +
                      Narrow(commandLine) + " | " + Narrow(directory));
    return shellToken;
}
bool FakeShell::ExecuteUnelevated(const Str& verb, const Str& file, const Str& parameters, const Str& directory,
                                  int show) {
    journal.push_back("desktop shell " + std::string(desktopShell ? "" : "(none) ") + "verb=" + Narrow(verb) +
                      " file=" + Narrow(file) + " params=" + Narrow(parameters) + " dir=" + Narrow(directory) +
                      " show=" + std::to_string(show));
    return desktopShell;
}
void FakeShell::ShowProperties(const Str& path) { journal.push_back("properties " + Narrow(path)); }

// ---- machine

Machine::Machine() {
    registry.SetString(kCurrentVersion, "CurrentVersion", L"6.3");
    registry.SetString(kCurrentVersion, "InstallationType", L"Client");
    registry.SetDword(kPrefetch, "EnableSuperfetch", 3);
    registry.SetDword(kPrefetch, "EnablePrefetcher", 3);
    registry.SetDword(kMM, "DisablePagingExecutive", 0);
    registry.SetDword(kMM, "LargeSystemCache", 0);
    registry.SetDword(kMM, "ClearPageFileAtShutdown", 0);
    registry.SetMulti(kMM, "PagingFiles", {L"?:\\pagefile.sys", L""});
    registry.SetDword(kFs, "NtfsMemoryUsage", 0);
    registry.SetDword(kFs, "NtfsDisable8dot3NameCreation", 2);
    registry.SetDword(kWSearch, "Start", 2);
    registry.SetDword(kWSearch, "DelayedAutoStart", 1);
    registry.SetDword(kDefrag, "Start", 3);
    registry.SetDword(kSysMain, "Start", 2);
    registry.SetDword(kLayout, "EnableAutoLayout", 1);
    registry.SetString(kBoot, "Enable", L"Y");
    registry.SetDword(kRestorePolicy, "DisableSR", 0);
    registry.SetString(kControllerClass + "\\0000", "InfSection", L"msahci_Inst");
    registry.CreateKey(kControllerClass + "\\Properties");
    files.Put(L"C:\\hiberfil.sys", "");
    files.Put(L"C:\\Windows\\system32\\wbem\\WMIC.exe", "MZ");
    processes.trimAnswer = B("NTFS DisableDeleteNotify = 1  (Allowed values : 0 - enable, 1 - disable)\r\n");

    processes.effect = [this](const std::string& entry) { ToolEffect(entry); };

    // An earlier run already kept the original values and left its restore script: a start
    // touches neither unless a test forgets them (ForgetOriginalValues).
    const KeptRecord kept = KeepOriginalValues(registry, L"2026-12-01 09:00:00");
    RestoreTarget target{*system.computerName, false, {}};
    target.keysGone = KeysGone(registry, RestoreSteps(*kept.record, false));
    SyncRestoreFile(files, *kept.record, target);
    registry.opened.clear();
    registry.accessSeen.clear();
    ClearJournal();
}

void Machine::ToolEffect(const std::string& entry) {
    auto after = [&](const std::string& prefix, std::string* rest) {
        if (entry.rfind(prefix, 0) != 0) return false;
        *rest = entry.substr(prefix.size());
        return true;
    };
    std::string rest;
    for (const char* verb : {"stop", "start"})
        if (after(std::string("cmd /c sc ") + verb + " ", &rest)) {
            const std::uint32_t answer = ServiceControl(verb, rest);
            if (answer) processes.answers[processes.startedEntries.size()] = answer;
            return;
        }
    if (after("cmd /c sc config ", &rest)) {
        const std::string service = rest.substr(0, rest.find(' '));
        const std::string key = "HKLM\\SYSTEM\\CurrentControlSet\\services\\" + service;
        if (!registry.HasKey(key)) {
            processes.answers[processes.startedEntries.size()] = 1060;  // ERROR_SERVICE_DOES_NOT_EXIST
            return;
        }
        const std::string type = rest.substr(rest.find("start= ") + 7);
        const std::map<std::string, std::uint32_t> starts = {
            {"auto", 2}, {"delayed-auto", 2}, {"demand", 3}, {"disabled", 4}};
        registry.SetDword(key, "Start", starts.at(type));
        if (type == "delayed-auto" || registry.Has(key, "DelayedAutoStart"))
            registry.SetDword(key, "DelayedAutoStart", type == "delayed-auto" ? 1 : 0);
    } else if (after("cmd /c fsutil behavior set disabledeletenotify ", &rest)) {
        processes.trimAnswer = B("NTFS DisableDeleteNotify = " + rest + "\r\n");
        registry.SetDword(kFs, "DisableDeleteNotification", static_cast<std::uint32_t>(std::stoul(rest)));
    } else if (after("cmd /c powercfg /h ", &rest)) {
        const Str hiberfil = system.windowsDir.substr(0, 1) + L":\\hiberfil.sys";
        if (rest == "on")
            files.Put(hiberfil, "");
        else
            files.files.erase(files.Full(hiberfil));
        registry.SetDword(kPower, "HibernateEnabled", rest == "on" ? 1 : 0);
    }
}

std::uint32_t Machine::ServiceControl(const std::string& verb, const std::string& service) {
    const std::string key = "HKLM\\SYSTEM\\CurrentControlSet\\services\\" + service;
    if (!registry.HasKey(key)) return 1060;  // ERROR_SERVICE_DOES_NOT_EXIST
    std::string name = service;
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const RegValue* start = registry.Get(key, "Start");
    const bool automatic = start && start->type == kRegDword && start->data.size() == 4 && start->data[0] == 2;
    auto it = serviceRunning.find(name);
    const bool running = it == serviceRunning.end() ? automatic : it->second;
    if (verb == "stop") {
        if (!running) return 1062;  // ERROR_SERVICE_NOT_ACTIVE
        serviceRunning[name] = false;
        return 0;
    }
    if (running) return 1056;                                                  // ERROR_SERVICE_ALREADY_RUNNING
    if (start && start->data.size() == 4 && start->data[0] == 4) return 1058;  // ERROR_SERVICE_DISABLED
    serviceRunning[name] = true;
    return 0;
}

void Machine::ForgetOriginalValues() {
    registry.DeleteKey(kOwn);
    files.files.erase(files.Full(RestoreFileName(*system.computerName)));
    ClearJournal();
}

Tuner& Machine::Start(BuildInfo build) {
    tuner_ = std::make_unique<Tuner>(platform, build);
    gate = Tuner::Gate::Passed;
    error.reset();
    try {
        gate = tuner_->PassGates();
        if (gate != Tuner::Gate::Passed) return *tuner_;
        tuner_->KeepOriginalValues();
        tuner_->StartTrimQuery();
        tuner_->ReadState();
    } catch (const Exception& e) {
        error = Narrow(e.Message());
    }
    return *tuner_;
}

Tuner& Machine::Started(BuildInfo build) {
    Start(build);
    EXPECT_EQ(gate, Tuner::Gate::Passed);
    EXPECT_FALSE(error) << *error;
    ClearJournal();
    return *tuner_;
}

bool Machine::Apply() {
    try {
        tuner_->Apply();
        return true;
    } catch (const Exception& e) {
        error = Narrow(e.Message());
        return false;
    }
}

namespace {
// The program's note of what it wrote, which the tests of value_sources look at.
bool IsNote(const std::string& entry) { return entry.find(kOwn + "\\Written") != std::string::npos; }
}  // namespace

std::vector<std::string> Machine::Entries(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : journal)
        if (e.rfind(prefix, 0) == 0 && !IsNote(e)) out.push_back(e);
    return out;
}

std::vector<std::string> Machine::Changes() const {
    std::vector<std::string> out;
    for (const auto& e : journal) {
        if (IsNote(e)) continue;
        for (const char* p : {"reg ", "cmd ", "wmic ", "powershell ", "file delete "})
            if (e.rfind(p, 0) == 0) out.push_back(e);
    }
    return out;
}

}  // namespace korvane::test
