// A Task Scheduler that never answers: installed as the system folder's taskschd.dll, its
// ITaskService::Connect blocks in a synchronous read of a pipe that nobody writes, as a Schedule
// service that does not answer holds its caller. It leaves C:\e2e\scheduler-asked.txt when
// Connect begins and, when the read is cancelled (CancelSynchronousIo), C:\e2e\scheduler-cancelled.txt
// with the error the read ended with; Connect then fails with that error.
#include <windows.h>

#include <taskschd.h>

namespace {

// Replaces the file with the value in decimal. An existing folder is no obstacle, and a file that
// can't be created is skipped silently, so a missing marker doesn't disturb the caller.
void Mark(const wchar_t* path, DWORD value) {
    CreateDirectoryW(L"C:\\e2e", nullptr);
    // Opened without sharing, so a reader can't open the file until the number is written and the
    // handle closed.
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    // The largest DWORD, 4294967295, needs ten digits and a terminator.
    char text[16];
    DWORD n = static_cast<DWORD>(wsprintfA(text, "%lu", value)), written = 0;
    WriteFile(h, text, n, &written, nullptr);
    CloseHandle(h);
}

class Service : public ITaskService {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // ITaskService derives from IDispatch and that from IUnknown, so one pointer serves all
        // three.
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(ITaskService)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The decremented value is kept in a local because refs_ is gone after the delete.
        const ULONG left = InterlockedDecrement(&refs_);
        if (!left) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetFolder(BSTR, ITaskFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRunningTasks(LONG, IRunningTaskCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewTask(DWORD, ITaskDefinition**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Connect(VARIANT, VARIANT, VARIANT, VARIANT) override {
        HANDLE read = nullptr, write = nullptr;
        if (!CreatePipe(&read, &write, nullptr, 0)) return HRESULT_FROM_WIN32(GetLastError());
        // Written before the read, which blocks this thread. The number is the thread's id, from
        // which a test can open the handle CancelSynchronousIo needs.
        Mark(L"C:\\e2e\\scheduler-asked.txt", GetCurrentThreadId());
        char byte;
        DWORD got = 0;
        // The write end stays open in this process on purpose: were it closed, the read would end
        // at once with a broken pipe instead of waiting.
        const BOOL answered = ReadFile(read, &byte, 1, &got, nullptr);
        // Fetched before Mark, whose own system calls may overwrite the last error. A cancelled
        // read gives ERROR_OPERATION_ABORTED, so the file says 995 and Connect returns 0x800703E3.
        const DWORD error = answered ? ERROR_SUCCESS : GetLastError();
        Mark(L"C:\\e2e\\scheduler-cancelled.txt", error);
        CloseHandle(read);
        CloseHandle(write);
        // Even a read that succeeds ends in failure; converting ERROR_SUCCESS would give S_OK.
        return answered ? E_FAIL : HRESULT_FROM_WIN32(error);
    }
    HRESULT STDMETHODCALLTYPE get_Connected(VARIANT_BOOL* connected) override {
        *connected = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TargetServer(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ConnectedUser(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ConnectedDomain(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HighestVersion(DWORD*) override { return E_NOTIMPL; }

private:
    // Starts at one, the creator's own reference, which CreateInstance gives up.
    LONG refs_ = 1;
};

// One static object serves all callers, so its reference counts are fixed numbers and nothing
// deletes it.
class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IClassFactory)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        Service* s = new Service;
        const HRESULT hr = s->QueryInterface(riid, out);
        // On success the count goes 1, 2, 1 and the caller holds the last reference; if the
        // interface is refused it goes from 1 to 0 and the object is deleted.
        s->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory factory;

}  // namespace

// The class id is ignored: whichever class is asked for, this factory answers.
extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID riid, void** out) {
    return factory.QueryInterface(riid, out);
}

// S_FALSE keeps COM from unloading the DLL while its static factory or a blocked Connect is still
// in use.
extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
