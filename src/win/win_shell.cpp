#include "win/win_shell.h"

#include <exdisp.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlobj.h>

#include "safety/program_environment.h"
#include "win/process_start.h"
#include "win/system_library.h"

namespace korvane::win {

HWND g_mainWindow = nullptr;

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
