#include "win/win_drives.h"

#include "win/win.h"

#include <oleauto.h>
#include <taskschd.h>
#include <winioctl.h>

#include "win/system_library.h"

namespace korvane::win {

namespace {

// Property ids and structures newer than the headers this layer builds against (Windows 7).
constexpr DWORD kStorageDeviceProperty = 0, kStorageAccessAlignmentProperty = 6, kStorageSeekPenaltyProperty = 7,
                kStorageTrimProperty = 8, kStorageProtocolSpecificProperty = 50;
constexpr DWORD kPropertyStandardQuery = 0;
constexpr DWORD kProtocolTypeNvme = 3, kNvmeDataTypeLogPage = 2, kNvmeLogPageHealthInfo = 2, kNvmeHealthLogBytes = 512;
constexpr DWORD kIoctlStorageQueryProperty = CTL_CODE(IOCTL_STORAGE_BASE, 0x0500, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD kIoctlStoragePredictFailure = CTL_CODE(IOCTL_STORAGE_BASE, 0x0440, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD kIoctlVolumeDiskExtents = CTL_CODE(IOCTL_VOLUME_BASE, 0, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD kIoctlPartitionInfoEx = CTL_CODE(IOCTL_DISK_BASE, 0x0012, METHOD_BUFFERED, FILE_ANY_ACCESS);

// The answers are small; a bigger one is cut and then judged short by its parser.
constexpr DWORD kAnswerBytes = 4096;

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

DeviceAnswer Ask(const Str& device, DWORD ioctl, const void* in, DWORD inBytes) {
    DeviceAnswer answer;
    // No data access first: these queries ask for none. A driver that refuses it gets read access.
    for (DWORD access : {DWORD{0}, DWORD{GENERIC_READ}}) {
        Handle file;
        file.h =
            CreateFileW(device.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file.h == INVALID_HANDLE_VALUE) {
            answer.error = static_cast<long>(GetLastError());
        } else {
            answer.bytes.assign(kAnswerBytes, 0);
            DWORD returned = 0;
            if (DeviceIoControl(file.h, ioctl, const_cast<void*>(in), inBytes, answer.bytes.data(), kAnswerBytes,
                                &returned, nullptr)) {
                answer.error = 0;
                answer.bytes.resize(returned < kAnswerBytes ? returned : kAnswerBytes);
                return answer;
            }
            answer.error = static_cast<long>(GetLastError());
            answer.bytes.clear();
        }
        if (answer.error != ERROR_ACCESS_DENIED) break;
    }
    return answer;
}

Str Volume(wchar_t letter) { return Str(L"\\\\.\\") + letter + L":"; }

template <class T> struct ComRef {
    T* p = nullptr;
    ~ComRef() {
        if (p) p->Release();
    }
    void** Out() { return reinterpret_cast<void**>(&p); }
};

constexpr CLSID kClsidTaskScheduler = {0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};

}  // namespace

DeviceAnswer WinDrives::VolumeDiskExtents(wchar_t driveLetter) {
    return Ask(Volume(driveLetter), kIoctlVolumeDiskExtents, nullptr, 0);
}

DeviceAnswer WinDrives::VolumePartition(wchar_t driveLetter) {
    return Ask(Volume(driveLetter), kIoctlPartitionInfoEx, nullptr, 0);
}

DeviceAnswer WinDrives::DiskQuery(std::uint32_t disk, Query query) {
    const Str device = L"\\\\.\\PhysicalDrive" + std::to_wstring(disk);
    if (query == Query::PredictFailure) return Ask(device, kIoctlStoragePredictFailure, nullptr, 0);
    // STORAGE_PROPERTY_QUERY: PropertyId, QueryType, then AdditionalParameters, which for the NVMe
    // log holds a STORAGE_PROTOCOL_SPECIFIC_DATA asking for log page 02h.
    DWORD in[2 + 10] = {};
    DWORD inBytes = 3 * sizeof(DWORD);
    switch (query) {
        case Query::Device: in[0] = kStorageDeviceProperty; break;
        case Query::SeekPenalty: in[0] = kStorageSeekPenaltyProperty; break;
        case Query::Trim: in[0] = kStorageTrimProperty; break;
        case Query::AccessAlignment: in[0] = kStorageAccessAlignmentProperty; break;
        case Query::NvmeHealth:
            in[0] = kStorageProtocolSpecificProperty;
            in[2] = kProtocolTypeNvme;
            in[3] = kNvmeDataTypeLogPage;
            in[4] = kNvmeLogPageHealthInfo;
            in[6] = 10 * sizeof(DWORD);  // ProtocolDataOffset: right after the structure
            in[7] = kNvmeHealthLogBytes;
            inBytes = sizeof(in);
            break;
        case Query::PredictFailure: break;
    }
    in[1] = kPropertyStandardQuery;
    return Ask(device, kIoctlStorageQueryProperty, in, inBytes);
}

std::optional<bool> WinDrives::ScheduledOptimisation(long* error) {
    // The scheduler's class straight from the system directory's DLL: a class registered for the
    // user (HKEY_CURRENT_USER\Software\Classes) must not decide what this elevated program loads.
    using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, LPVOID*);
    using Alloc = BSTR(WINAPI*)(const OLECHAR*);
    using Free = void(WINAPI*)(BSTR);
    auto getClassObject = SystemFunction<GetClassObjectFn>(L"taskschd.dll", "DllGetClassObject");
    auto alloc = SystemFunction<Alloc>(L"oleaut32.dll", "SysAllocString");
    auto free = SystemFunction<Free>(L"oleaut32.dll", "SysFreeString");
    *error = ERROR_PROC_NOT_FOUND;
    if (!getClassObject || !alloc || !free) return std::nullopt;
    // COM is the asking thread's: the worker's own apartment (or the window's, asked in place).

    ComRef<IClassFactory> factory;
    ComRef<ITaskService> service;
    HRESULT hr = getClassObject(kClsidTaskScheduler, __uuidof(IClassFactory), factory.Out());
    if (SUCCEEDED(hr) && factory.p) hr = factory.p->CreateInstance(nullptr, __uuidof(ITaskService), service.Out());
    if (SUCCEEDED(hr) && service.p) {
        VARIANT none{};
        none.vt = VT_EMPTY;
        hr = service.p->Connect(none, none, none, none);
    }
    ComRef<ITaskFolder> folder;
    if (SUCCEEDED(hr)) {
        BSTR path = alloc(L"\\Microsoft\\Windows\\Defrag");
        hr = path ? service.p->GetFolder(path, &folder.p) : E_OUTOFMEMORY;
        if (path) free(path);
    }
    ComRef<IRegisteredTask> task;
    if (SUCCEEDED(hr) && folder.p) {
        BSTR name = alloc(L"ScheduledDefrag");
        hr = name ? folder.p->GetTask(name, &task.p) : E_OUTOFMEMORY;
        if (name) free(name);
    }
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (SUCCEEDED(hr) && task.p) hr = task.p->get_Enabled(&enabled);
    if (FAILED(hr) || !task.p) {
        *error = FAILED(hr) ? static_cast<long>(hr) : static_cast<long>(E_FAIL);
        return std::nullopt;
    }
    *error = 0;
    return enabled != VARIANT_FALSE;
}

namespace {

// A reading's state, shared by the reading object, the worker and the watcher: each holds a share
// and the last to let go frees it, so that none ever waits for another.
struct ReadingState {
    ReadingState() { InitializeCriticalSection(&lock); }
    ~ReadingState() {
        if (worker) CloseHandle(worker);
        if (endedEvent) CloseHandle(endedEvent);
        DeleteCriticalSection(&lock);
    }
    ReadingState(const ReadingState&) = delete;
    ReadingState& operator=(const ReadingState&) = delete;
    LONG shares = 3;
    WinDrives queries;  // its own: the worker may outlive the caller's platform
    wchar_t letter = 0;
    DWORD deadlineMs = 0;
    std::function<void()> ended;
    HANDLE worker = nullptr, endedEvent = nullptr;
    CRITICAL_SECTION lock;
    // Under the lock.
    DriveAnswers answers;
    bool givenUp = false;
};

void Drop(ReadingState* s) {
    if (InterlockedDecrement(&s->shares) == 0) delete s;
}

class Locked {
public:
    explicit Locked(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~Locked() { LeaveCriticalSection(&cs_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION& cs_;
};

// Ends the reading, once; given up, the worker's pending query is cancelled. False when it had
// ended already.
bool End(ReadingState* s, bool giveUp) {
    {
        Locked locked(s->lock);
        if (s->answers.ended) return false;
        s->answers.ended = true;
        s->givenUp = giveUp;
    }
    if (giveUp) CancelSynchronousIo(s->worker);
    SetEvent(s->endedEvent);
    return true;
}

// The worker: it writes nothing, and hands each answer over under the lock until it is told the
// reading was given up.
DWORD WINAPI AskAll(void* param) {
    auto* s = static_cast<ReadingState*>(param);
    // The scheduler's objects in this thread's own apartment.
    using CoInit = HRESULT(WINAPI*)(LPVOID, DWORD);
    using CoUninit = void(WINAPI*)();
    auto init = SystemFunction<CoInit>(L"ole32.dll", "CoInitializeEx");
    const bool com = init && SUCCEEDED(init(nullptr, COINIT_MULTITHREADED));
    AskDriveQueries(s->queries, s->letter, [s](const DriveQueryId& id, const DeviceAnswer& a) {
        Locked locked(s->lock);
        if (s->givenUp) return false;
        s->answers.answers.emplace_back(id, a);
        return true;
    });
    if (com)
        if (auto uninit = SystemFunction<CoUninit>(L"ole32.dll", "CoUninitialize")) uninit();
    Drop(s);
    return 0;
}

// The watcher: the worker at most until the deadline, then the reading given up.
DWORD WINAPI Watch(void* param) {
    auto* s = static_cast<ReadingState*>(param);
    const bool answered = WaitForSingleObject(s->worker, s->deadlineMs) == WAIT_OBJECT_0;
    if (End(s, !answered) && s->ended) s->ended();
    // A query the worker began just as the deadline passed is cancelled too; past that it is left
    // to end on its own, holding nothing but its share.
    for (int i = 0; !answered && i < 4 && WaitForSingleObject(s->worker, 250) == WAIT_TIMEOUT; ++i)
        CancelSynchronousIo(s->worker);
    Drop(s);
    return 0;
}

class WinReading : public DriveReading {
public:
    explicit WinReading(ReadingState* s) : s_(s) {}
    ~WinReading() override {
        End(s_, true);
        Drop(s_);
    }
    WinReading(const WinReading&) = delete;
    WinReading& operator=(const WinReading&) = delete;
    bool Wait(unsigned timeoutMs) override { return WaitForSingleObject(s_->endedEvent, timeoutMs) == WAIT_OBJECT_0; }
    DriveAnswers Answers() override {
        Locked locked(s_->lock);
        return s_->answers;
    }

private:
    ReadingState* s_;
};

}  // namespace

std::unique_ptr<DriveReading> WinDrives::StartReading(wchar_t driveLetter, unsigned deadlineMs,
                                                      std::function<void()> ended) {
    auto* s = new ReadingState;
    s->letter = driveLetter;
    s->deadlineMs = deadlineMs;
    s->ended = std::move(ended);
    s->endedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (s->endedEvent) s->worker = CreateThread(nullptr, 0, AskAll, s, CREATE_SUSPENDED, nullptr);
    HANDLE watcher = s->worker ? CreateThread(nullptr, 0, Watch, s, 0, nullptr) : nullptr;
    if (!watcher) {
        // No thread to read on: asked here and now, as the engine does without a worker. The
        // suspended worker never ran a line.
        if (s->worker) TerminateThread(s->worker, 0);
        std::function<void()> tell = std::move(s->ended);
        delete s;
        EnsureCom();
        return DriveApi::StartReading(driveLetter, deadlineMs, std::move(tell));
    }
    CloseHandle(watcher);
    ResumeThread(s->worker);
    return std::make_unique<WinReading>(s);
}

}  // namespace korvane::win
