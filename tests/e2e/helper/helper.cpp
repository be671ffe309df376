// Windows-side helper of the Wine test rig.
//
// Run under its own name it offers sub-commands (all output is JSON):
//   inspect [--title T] [--pid N] [--exe NAME] [--all]   windows and controls
//   reg FILE          batch of registry operations, one per line (see below)
//   ps                processes of the prefix
//   run DIR EXE [ARGS...]         runs EXE and waits; exit code and the windows it showed
//   run-unseen DIR EXE [ARGS...]  the same in a window station nobody sees
//   pipe DIR INFILE EXE [ARGS...]  runs EXE with its standard handles on pipes, INFILE as its input
//   env               its own environment
//   dacl PATH [SDDL]  the file's access rights as SDDL, after setting them from SDDL when given
//   hold-mutex NAME FILE  creates the mutex NAME, owned and with no security of its own (as any
//                     user could), writes FILE, and holds it until FILE is gone (at most 120 s)
//   reg-link KEY TARGET  makes KEY under HKEY_CURRENT_USER a registry link to TARGET (an NT path,
//                     \Registry\Machine\...), as any process of the user could
//   hold-file PATH FILE  opens PATH for reading, shared for reading and writing but not for
//                     deleting (as an editor or a virus scanner may), writes FILE, and holds PATH
//                     open until FILE is gone (at most 120 s)
// Copied as sc.exe, fsutil.exe, powercfg.exe, wmic.exe, dfrgui.exe, regedit.exe or hh.exe it
// records its command line and environment into C:\e2e\commands.log instead.
//
// Registry batch lines (UTF-8, fields separated by TAB):
//   set KEY NAME TYPE HEXDATA | delete_value KEY NAME | delete_key KEY | get KEY NAME | list KEY
// NAME "@" means the default value. Data is passed as hex of the raw bytes.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <tlhelp32.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include <map>

#include "font_hook.h"

namespace {

using Str = std::wstring;

std::string utf8(const Str& s) {
    if (s.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0, nullptr, nullptr);
    std::string r(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), (int)s.size(), &r[0], n, nullptr, nullptr);
    return r;
}

Str wide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0);
    Str r(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), &r[0], n);
    return r;
}

std::string jstr(const Str& s) {
    std::string u = utf8(s), r = "\"";
    for (unsigned char c : u) {
        switch (c) {
            case '"': r += "\\\""; break;
            case '\\': r += "\\\\"; break;
            case '\n': r += "\\n"; break;
            case '\r': r += "\\r"; break;
            case '\t': r += "\\t"; break;
            default:
                if (c < 0x20) {
                    char b[8];
                    snprintf(b, sizeof b, "\\u%04x", c);
                    r += b;
                } else
                    r += (char)c;
        }
    }
    return r + "\"";
}

std::string num(long long v) { return std::to_string(v); }
std::string jbool(bool b) { return b ? "true" : "false"; }
std::string jrect(const RECT& r) {
    return "[" + num(r.left) + "," + num(r.top) + "," + num(r.right) + "," + num(r.bottom) + "]";
}
std::string jh(HWND h) { return num((long long)(ULONG_PTR)h); }

std::string hex(const BYTE* p, size_t n) {
    static const char d[] = "0123456789abcdef";
    std::string r;
    for (size_t i = 0; i < n; ++i) {
        r += d[p[i] >> 4];
        r += d[p[i] & 15];
    }
    return r;
}

std::vector<BYTE> unhex(const std::string& s) {
    std::vector<BYTE> r;
    for (size_t i = 0; i + 1 < s.size(); i += 2) r.push_back((BYTE)strtoul(s.substr(i, 2).c_str(), nullptr, 16));
    return r;
}

void out(const std::string& s) {
    std::string line = s + "\n";
    DWORD w;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), (DWORD)line.size(), &w, nullptr);
}

// ---------------------------------------------------------------- windows

Str text_of(HWND h) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &len)) {
        wchar_t b[1024];
        int n = InternalGetWindowText(h, b, 1024);
        return Str(b, n);
    }
    std::vector<wchar_t> b(len + 2);
    DWORD_PTR got = 0;
    SendMessageTimeoutW(h, WM_GETTEXT, len + 1, (LPARAM)b.data(), SMTO_ABORTIFHUNG, 1000, &got);
    return Str(b.data(), std::min<size_t>(got, len));
}

Str class_of(HWND h) {
    wchar_t b[256];
    int n = GetClassNameW(h, b, 256);
    return Str(b, n > 0 ? n : 0);
}

// A font handle only means something inside the process that made it, so the fonts are read
// there, by the window hook of font_hook.cpp, in the windows' own thread while it handles the
// request: a thread that is busy elsewhere only makes the request wait, and the helper never runs
// anything in the program of its own accord.
struct FontFacts {
    ULONG_PTR handle = 0;
    bool read = false;
    LOGFONTW lf = {};
};
std::map<HWND, FontFacts> g_fonts;  // of the windows being described

// Within this bound a thread answers that handles its messages at all; SMTO_ABORTIFHUNG gives up
// at once on one that Windows already judges hung.
constexpr UINT kFontAnswerMs = 5000;

void with_descendants(HWND h, std::vector<HWND>& out) {
    out.push_back(h);
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) with_descendants(c, out);
}

HMODULE font_hook_module() {
    static HMODULE dll = [] {
        wchar_t path[MAX_PATH * 2];
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
        Str p(path, n);
        return LoadLibraryW((p.substr(0, p.find_last_of(L'\\') + 1) + L"e2efonthook.dll").c_str());
    }();
    return dll;
}

// One request to each thread that owns some of the windows: a window hook on that thread alone
// for the time of one sent message. Windows of a thread that does not answer have no font.
void read_fonts(const std::vector<HWND>& windows) {
    g_fonts.clear();
    HMODULE dll = font_hook_module();
    HOOKPROC proc = dll ? (HOOKPROC)(void*)GetProcAddress(dll, "e2e_font_hook") : nullptr;
    UINT message = RegisterWindowMessageW(kFontRequestMessage);
    if (!proc || !message) return;
    std::map<DWORD, std::vector<HWND>> by_thread;
    for (HWND h : windows) by_thread[GetWindowThreadProcessId(h, nullptr)].push_back(h);
    static DWORD sequence = 0;
    for (auto& [tid, list] : by_thread) {
        wchar_t name[64];
        font_request_name(name, GetCurrentProcessId(), ++sequence);
        HANDLE map = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(FontRequest), name);
        if (!map) continue;
        auto* r = static_cast<FontRequest*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0));
        if (r) {
            r->count = (DWORD)std::min<size_t>(list.size(), kFontRequestMax);
            for (DWORD i = 0; i < r->count; ++i) r->items[i].hwnd = (ULONG_PTR)list[i];
            DWORD_PTR ignored = 0;
            if (HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, proc, dll, tid)) {
                SendMessageTimeoutW(list[0], message, GetCurrentProcessId(), sequence, SMTO_ABORTIFHUNG, kFontAnswerMs,
                                    &ignored);
                UnhookWindowsHookEx(hook);
            }
            // Read only once the hook has gone through the list; a late answer finds the name gone.
            const bool answered = InterlockedCompareExchange(&r->answered, 0, 0);
            for (DWORD i = 0; answered && i < r->count; ++i) {
                FontFacts& f = g_fonts[list[i]];
                f.handle = (ULONG_PTR)r->items[i].font;
                f.read = r->items[i].read;
                f.lf = r->items[i].lf;
            }
            UnmapViewOfFile(r);
        }
        CloseHandle(map);
    }
}

// The caption's extent in the control's font, measured here with an equal font (the handle
// itself only means something in its own process), and the width of "0", which sets the gap
// between a check box's box and its text.
std::string extent_of(HWND h, const LOGFONTW& lf) {
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) return "";
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    Str text = text_of(h);
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    INT zero = 0;
    GetCharWidth32W(dc, L'0', L'0', &zero);
    wchar_t face[LF_FACESIZE] = L"";
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return ",\"text_cx\":" + num(size.cx) + ",\"text_cy\":" + num(tm.tmHeight) + ",\"zero_cx\":" + num(zero) +
           ",\"drawn_face\":" + jstr(face);
}

std::string font_of(HWND h) {
    auto it = g_fonts.find(h);
    if (it == g_fonts.end() || !it->second.handle) return "null";
    const ULONG_PTR f = it->second.handle;
    const LOGFONTW& lf = it->second.lf;
    if (!it->second.read || (!lf.lfFaceName[0] && !lf.lfHeight)) return "{\"handle\":" + num((long long)f) + "}";
    return "{\"handle\":" + num((long long)f) + ",\"face\":" + jstr(lf.lfFaceName) + ",\"height\":" + num(lf.lfHeight) +
           ",\"weight\":" + num(lf.lfWeight) + ",\"italic\":" + jbool(lf.lfItalic) +
           ",\"charset\":" + num(lf.lfCharSet) + extent_of(h, lf) + "}";
}

std::string describe(HWND h, bool top);

std::string children_of(HWND h) {
    std::string r = "[";
    bool first = true;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!first) r += ",";
        first = false;
        r += describe(c, false);
    }
    return r + "]";
}

std::string describe(HWND h, bool top) {
    DWORD pid = 0, tid = GetWindowThreadProcessId(h, &pid);
    Str cls = class_of(h);
    LONG style = GetWindowLongW(h, GWL_STYLE), ex = GetWindowLongW(h, GWL_EXSTYLE);
    RECT wr = {}, cr = {};
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    MapWindowPoints(h, nullptr, (POINT*)&cr, 2);
    std::string s = "{\"hwnd\":" + jh(h) + ",\"pid\":" + num(pid) + ",\"tid\":" + num(tid) +
                    ",\"id\":" + num(top ? 0 : GetDlgCtrlID(h)) + ",\"class\":" + jstr(cls) +
                    ",\"caption\":" + jstr(text_of(h)) + ",\"style\":" + num((unsigned long)style) +
                    ",\"exstyle\":" + num((unsigned long)ex) + ",\"enabled\":" + jbool(IsWindowEnabled(h)) +
                    ",\"visible\":" + jbool(IsWindowVisible(h)) + ",\"rect\":" + jrect(wr) + ",\"client\":" + jrect(cr);
    if (!lstrcmpiW(cls.c_str(), L"Button")) {
        DWORD_PTR st = 0;
        SendMessageTimeoutW(h, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 1000, &st);
        s += ",\"checked\":" + num((long long)st);
    } else {
        s += ",\"checked\":null";
    }
    HWND parent = GetAncestor(h, GA_PARENT);
    if (!top && parent) {
        RECT rr = wr;
        MapWindowPoints(nullptr, parent, (POINT*)&rr, 2);
        s += ",\"rel\":" + jrect(rr);
    } else {
        s += ",\"rel\":" + jrect(wr);
    }
    s += ",\"font\":" + font_of(h);
    if (top) {
        GUITHREADINFO gi = {sizeof gi};
        GetGUIThreadInfo(tid, &gi);
        s += ",\"owner\":" + jh(GetWindow(h, GW_OWNER)) + ",\"focus\":" + jh(gi.hwndFocus) +
             ",\"active\":" + jh(gi.hwndActive) + ",\"capture\":" + jh(gi.hwndCapture);
        UINT dpi = 0;
        typedef UINT(WINAPI * GetDpiForWindowFn)(HWND);
        if (auto fn = (GetDpiForWindowFn)GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow"))
            dpi = fn(h);
        s += ",\"dpi\":" + num(dpi);
        TITLEBARINFO tb = {sizeof tb};
        // The close button is the right-most caption button, SM_CXSIZE wide.
        if (GetTitleBarInfo(h, &tb) && (style & WS_SYSMENU) && !(tb.rgstate[0] & STATE_SYSTEM_INVISIBLE)) {
            RECT cb = tb.rcTitleBar;
            cb.left = cb.right - GetSystemMetrics(SM_CXSIZE);
            s += ",\"title_bar\":" + jrect(tb.rcTitleBar) + ",\"close_button\":" + jrect(cb);
        } else {
            s += ",\"title_bar\":null,\"close_button\":null";
        }
    }
    s += ",\"children\":" + children_of(h) + "}";
    return s;
}

Str exe_of_pid(DWORD pid) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    Str r;
    if (snap == INVALID_HANDLE_VALUE) return r;
    PROCESSENTRY32W pe = {sizeof pe};
    for (BOOL m = Process32FirstW(snap, &pe); m; m = Process32NextW(snap, &pe))
        if (pe.th32ProcessID == pid) {
            r = pe.szExeFile;
            break;
        }
    CloseHandle(snap);
    return r;
}

std::string cmd_inspect(const std::vector<Str>& a) {
    Str title = L"Korvane", exe;
    DWORD want_pid = 0;
    bool all = false, by_title = true;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == L"--title" && i + 1 < a.size())
            title = a[++i];
        else if (a[i] == L"--pid" && i + 1 < a.size()) {
            want_pid = wcstoul(a[++i].c_str(), nullptr, 10);
            by_title = false;
        } else if (a[i] == L"--exe" && i + 1 < a.size()) {
            exe = a[++i];
            by_title = false;
        } else if (a[i] == L"--all") {
            all = true;
            by_title = false;
        }
    }
    std::vector<HWND> tops;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            ((std::vector<HWND>*)p)->push_back(h);
            return TRUE;
        },
        (LPARAM)&tops);
    DWORD self = GetCurrentProcessId();
    std::string r = "{\"foreground\":" + jh(GetForegroundWindow());
    HDC dc = GetDC(nullptr);
    r += ",\"dpi\":" + num(GetDeviceCaps(dc, LOGPIXELSX));
    ReleaseDC(nullptr, dc);
    RECT vs = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    r += ",\"screen\":" + jrect(vs) + ",\"windows\":[";
    std::vector<HWND> taken, described;
    for (HWND h : tops) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid == self) continue;
        bool take = all;
        if (by_title) {
            wchar_t b[512];
            int n = InternalGetWindowText(h, b, 512);
            take = Str(b, n) == title;
        }
        if (want_pid && pid == want_pid) take = true;
        if (!exe.empty() && !lstrcmpiW(exe_of_pid(pid).c_str(), exe.c_str())) take = true;
        if (!take) continue;
        taken.push_back(h);
        with_descendants(h, described);
    }
    read_fonts(described);
    for (size_t i = 0; i < taken.size(); ++i) r += (i ? "," : "") + describe(taken[i], true);
    return r + "]}";
}

std::string cmd_ps() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    std::string r = "{\"processes\":[";
    if (snap != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32W pe = {sizeof pe};
        bool first = true;
        for (BOOL m = Process32FirstW(snap, &pe); m; m = Process32NextW(snap, &pe)) {
            if (!first) r += ",";
            first = false;
            r += "{\"pid\":" + num(pe.th32ProcessID) + ",\"ppid\":" + num(pe.th32ParentProcessID) +
                 ",\"exe\":" + jstr(pe.szExeFile) + "}";
        }
        CloseHandle(snap);
    }
    return r + "]}";
}

// ---------------------------------------------------------------- registry

bool split_key(const Str& full, HKEY& root, Str& sub) {
    size_t p = full.find(L'\\');
    Str head = full.substr(0, p);
    sub = p == Str::npos ? Str() : full.substr(p + 1);
    for (auto& c : head) c = towupper(c);
    if (head == L"HKLM" || head == L"HKEY_LOCAL_MACHINE")
        root = HKEY_LOCAL_MACHINE;
    else if (head == L"HKCU" || head == L"HKEY_CURRENT_USER")
        root = HKEY_CURRENT_USER;
    else if (head == L"HKCR" || head == L"HKEY_CLASSES_ROOT")
        root = HKEY_CLASSES_ROOT;
    else if (head == L"HKU" || head == L"HKEY_USERS")
        root = HKEY_USERS;
    else if (head == L"HKCC" || head == L"HKEY_CURRENT_CONFIG")
        root = HKEY_CURRENT_CONFIG;
    else
        return false;
    return true;
}

DWORD type_of(const Str& t) {
    if (t == L"none") return REG_NONE;
    if (t == L"sz") return REG_SZ;
    if (t == L"expand_sz") return REG_EXPAND_SZ;
    if (t == L"binary") return REG_BINARY;
    if (t == L"dword") return REG_DWORD;
    if (t == L"dword_be") return REG_DWORD_BIG_ENDIAN;
    if (t == L"multi_sz") return REG_MULTI_SZ;
    if (t == L"qword") return REG_QWORD;
    return wcstoul(t.c_str(), nullptr, 10);
}

std::string value_json(HKEY k, const Str& name) {
    DWORD type = 0, size = 0;
    const wchar_t* n = name == L"@" ? L"" : name.c_str();
    LONG e = RegQueryValueExW(k, n, nullptr, &type, nullptr, &size);
    if (e != ERROR_SUCCESS) return "\"error\":" + num(e);
    std::vector<BYTE> d(size + 1);
    e = RegQueryValueExW(k, n, nullptr, &type, d.data(), &size);
    if (e != ERROR_SUCCESS) return "\"error\":" + num(e);
    return "\"error\":0,\"type\":" + num(type) + ",\"data\":\"" + hex(d.data(), size) + "\"";
}

std::string reg_op(const std::vector<Str>& f) {
    if (f.size() < 2) return "{\"error\":87}";
    const Str& op = f[0];
    HKEY root;
    Str sub;
    std::string head = "{\"op\":" + jstr(op) + ",\"key\":" + jstr(f[1]);
    if (!split_key(f[1], root, sub)) return head + ",\"error\":161}";
    const REGSAM v = KEY_WOW64_64KEY;
    HKEY k = nullptr;
    LONG e;
    if (op == L"set" && f.size() >= 5) {
        e = RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | v, nullptr, &k, nullptr);
        if (e == ERROR_SUCCESS) {
            std::vector<BYTE> d = unhex(utf8(f[4]));
            e = RegSetValueExW(k, f[2] == L"@" ? L"" : f[2].c_str(), 0, type_of(f[3]), d.empty() ? nullptr : d.data(),
                               (DWORD)d.size());
        }
        if (k) RegCloseKey(k);
        return head + ",\"name\":" + jstr(f[2]) + ",\"error\":" + num(e) + "}";
    }
    if (op == L"delete_value" && f.size() >= 3) {
        e = RegOpenKeyExW(root, sub.c_str(), 0, KEY_ALL_ACCESS | v, &k);
        if (e == ERROR_SUCCESS) e = RegDeleteValueW(k, f[2] == L"@" ? L"" : f[2].c_str());
        if (k) RegCloseKey(k);
        return head + ",\"name\":" + jstr(f[2]) + ",\"error\":" + num(e) + "}";
    }
    if (op == L"delete_key") {
        e = RegOpenKeyExW(root, sub.c_str(), 0, KEY_ALL_ACCESS | v, &k);
        if (e == ERROR_SUCCESS) {
            e = RegDeleteTreeW(k, nullptr);
            RegCloseKey(k);
            if (e == ERROR_SUCCESS) e = RegDeleteKeyExW(root, sub.c_str(), v, 0);
        }
        return head + ",\"error\":" + num(e) + "}";
    }
    if (op == L"get" && f.size() >= 3) {
        e = RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ | v, &k);
        std::string r = head + ",\"name\":" + jstr(f[2]) + ",";
        r += e == ERROR_SUCCESS ? value_json(k, f[2]) : "\"error\":" + num(e);
        if (k) RegCloseKey(k);
        return r + "}";
    }
    if (op == L"list") {
        e = RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ | v, &k);
        if (e != ERROR_SUCCESS) return head + ",\"error\":" + num(e) + "}";
        std::string r = head + ",\"error\":0,\"subkeys\":[";
        wchar_t name[16384];
        for (DWORD i = 0;; ++i) {
            DWORD n = 16384;
            if (RegEnumKeyExW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            r += (i ? "," : "") + jstr(Str(name, n));
        }
        r += "],\"values\":[";
        for (DWORD i = 0;; ++i) {
            DWORD n = 16384;
            if (RegEnumValueW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            Str nm(name, n);
            r += (i ? "," : "") + std::string("{\"name\":") + jstr(nm) + "," + value_json(k, nm.empty() ? L"@" : nm) +
                 "}";
        }
        RegCloseKey(k);
        return r + "]}";
    }
    return head + ",\"error\":87}";
}

std::vector<Str> split_tabs(const Str& line) {
    std::vector<Str> f;
    size_t s = 0;
    for (;;) {
        size_t p = line.find(L'\t', s);
        f.push_back(line.substr(s, p == Str::npos ? Str::npos : p - s));
        if (p == Str::npos) break;
        s = p + 1;
    }
    return f;
}

std::string read_all(const Str& path, bool& ok) {
    std::string r;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ok = h != INVALID_HANDLE_VALUE;
    if (!ok) return r;
    char b[65536];
    DWORD n;
    while (ReadFile(h, b, sizeof b, &n, nullptr) && n) r.append(b, n);
    CloseHandle(h);
    return r;
}

std::string cmd_reg(const std::vector<Str>& a) {
    if (a.empty()) return "{\"error\":\"no batch file\"}";
    bool ok;
    std::string text = read_all(a[0], ok);
    if (!ok) return "{\"error\":\"cannot read batch file\"}";
    std::string r = "{\"results\":[";
    bool first = true;
    size_t s = 0;
    while (s < text.size()) {
        size_t p = text.find('\n', s);
        std::string line = text.substr(s, p == std::string::npos ? std::string::npos : p - s);
        s = p == std::string::npos ? text.size() : p + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!first) r += ",";
        first = false;
        r += reg_op(split_tabs(wide(line)));
    }
    return r + "]}";
}

// run DIR EXE [ARGS...]: starts EXE in DIR and waits for it, watching for any window it shows;
// gives the whole exit code (a Linux parent sees only its low byte) and the windows' captions.
std::string cmd_run(const std::vector<Str>& a) {
    if (a.size() < 2) return "{\"error\":\"usage: run DIR EXE [ARGS...]\"}";
    Str line = L"\"" + a[1] + L"\"";
    for (size_t i = 2; i < a.size(); ++i) line += L" \"" + a[i] + L"\"";
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(a[1].c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, a[0].c_str(), &si, &pi))
        return "{\"error\":\"cannot start\",\"code\":" + num(GetLastError()) + "}";
    struct Seen {
        DWORD pid;
        std::vector<std::string> captions;
    } seen{pi.dwProcessId, {}};
    for (;;) {
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                auto* s = (Seen*)p;
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                if (pid == s->pid && IsWindowVisible(h)) {
                    wchar_t t[256] = L"";
                    GetWindowTextW(h, t, 256);
                    std::string c = jstr(t);
                    if (std::find(s->captions.begin(), s->captions.end(), c) == s->captions.end())
                        s->captions.push_back(c);
                }
                return TRUE;
            },
            (LPARAM)&seen);
        if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string r = "{\"exit\":" + num(code) + ",\"windows\":[";
    for (size_t i = 0; i < seen.captions.size(); ++i) r += (i ? "," : "") + seen.captions[i];
    return r + "]}";
}

// run-unseen DIR EXE [ARGS...]: as run, but in a window station of its own that nobody sees, as a
// deployment tool's SYSTEM process has; a window shown there is named and its process ended,
// since nobody could ever answer it.
std::string cmd_run_unseen(const std::vector<Str>& a) {
    if (a.size() < 2) return "{\"error\":\"usage: run-unseen DIR EXE [ARGS...]\"}";
    HWINSTA ours = GetProcessWindowStation();
    HWINSTA unseen = CreateWindowStationW(L"KorvaneE2eUnseen", 0, WINSTA_ALL_ACCESS, nullptr);  // no WSF_VISIBLE
    if (!unseen || !SetProcessWindowStation(unseen)) return "{\"error\":\"no window station\"}";
    HDESK desk = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    SetProcessWindowStation(ours);
    if (!desk) return "{\"error\":\"no desktop\"}";
    Str line = L"\"" + a[1] + L"\"";
    for (size_t i = 2; i < a.size(); ++i) line += L" \"" + a[i] + L"\"";
    wchar_t desktop[] = L"KorvaneE2eUnseen\\Default";
    STARTUPINFOW si = {sizeof(si)};
    si.lpDesktop = desktop;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(a[1].c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, a[0].c_str(), &si, &pi))
        return "{\"error\":\"cannot start\",\"code\":" + num(GetLastError()) + "}";
    struct Seen {
        DWORD pid;
        std::vector<std::string> captions;
    } seen{pi.dwProcessId, {}};
    for (;;) {
        EnumDesktopWindows(
            desk,
            [](HWND h, LPARAM p) -> BOOL {
                auto* s = (Seen*)p;
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                // Its own style: IsWindowVisible also asks the desktop window, hidden here.
                if (pid == s->pid && (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE)) {
                    wchar_t t[256] = L"";
                    GetWindowTextW(h, t, 256);
                    s->captions.push_back(jstr(t));
                    return FALSE;
                }
                return TRUE;
            },
            (LPARAM)&seen);
        if (!seen.captions.empty()) TerminateProcess(pi.hProcess, 0xDEAD);
        if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseDesktop(desk);
    CloseWindowStation(unseen);
    std::string r = "{\"exit\":" + num(code) + ",\"windows\":[";
    for (size_t i = 0; i < seen.captions.size(); ++i) r += (i ? "," : "") + seen.captions[i];
    return r + "]}";
}

// launch CMDLINE: starts a program from a raw command line, as a caller that gives CreateProcess
// no application name does, and waits for it; gives its exit code.
std::string cmd_launch(const std::vector<Str>& a) {
    if (a.size() != 1) return "{\"error\":\"usage: launch CMDLINE\"}";
    Str line = a[0];
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return "{\"error\":\"cannot start\",\"code\":" + num(GetLastError()) + "}";
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return "{\"exit\":" + num(code) + "}";
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string r;
    for (unsigned char c : bytes) r += digits[c >> 4], r += digits[c & 15];
    return r;
}

// Everything until the writer closes its end.
std::string drain(HANDLE h) {
    std::string data;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) data.append(buf, got);
    return data;
}

// pipe DIR INFILE EXE [ARGS...]: starts EXE as a configuration engine does, its standard input,
// output and error on pipes; writes INFILE's bytes ("-": nothing) to its input and closes it, then
// reads both outputs to their end. Exit code and the raw bytes of both, in hex.
// pipe-message: the input is a message-mode pipe, INFILE's bytes one message. pipe-open: the input
// is never closed while EXE runs.
enum class PipeInput { Closed, Message, Open };
std::string cmd_pipe(const std::vector<Str>& a, PipeInput mode = PipeInput::Closed) {
    if (a.size() < 3) return "{\"error\":\"usage: pipe DIR INFILE EXE [ARGS...]\"}";
    std::string input;
    if (a[1] != L"-") {
        HANDLE f = CreateFileW(a[1].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return "{\"error\":\"no input file\"}";
        input = drain(f);
        CloseHandle(f);
    }
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    // Large buffers: the whole input fits before the program reads, both outputs before we do.
    const DWORD size = 1 << 20;
    if (mode == PipeInput::Message) {
        const Str name = L"\\\\.\\pipe\\korvane-e2e-" + std::to_wstring(GetCurrentProcessId());
        inRead = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, size, size, 0, &inherit);
        inWrite = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (inRead == INVALID_HANDLE_VALUE || inWrite == INVALID_HANDLE_VALUE) return "{\"error\":\"no message pipe\"}";
    } else if (!CreatePipe(&inRead, &inWrite, &inherit, size)) {
        return "{\"error\":\"no pipe\"}";
    }
    if (!CreatePipe(&outRead, &outWrite, &inherit, size) || !CreatePipe(&errRead, &errWrite, &inherit, size))
        return "{\"error\":\"no pipe\"}";
    for (HANDLE ours : {inWrite, outRead, errRead}) SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    Str line = L"\"" + a[2] + L"\"";
    for (size_t i = 3; i < a.size(); ++i) line += L" \"" + a[i] + L"\"";
    STARTUPINFOW si = {sizeof(si)};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(a[2].c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, a[0].c_str(), &si, &pi))
        return "{\"error\":\"cannot start\",\"code\":" + num(GetLastError()) + "}";
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    DWORD wrote = 0;
    for (size_t done = 0; done < input.size(); done += wrote)
        if (!WriteFile(inWrite, input.data() + done, (DWORD)(input.size() - done), &wrote, nullptr) || !wrote) break;
    if (mode != PipeInput::Open) CloseHandle(inWrite);
    const std::string out = drain(outRead), err = drain(errRead);
    WaitForSingleObject(pi.hProcess, INFINITE);
    if (mode == PipeInput::Open) CloseHandle(inWrite);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(outRead);
    CloseHandle(errRead);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return "{\"exit\":" + num(code) + ",\"stdout\":\"" + hex(out) + "\",\"stderr\":\"" + hex(err) + "\"}";
}

// console DIR CTRLC CMDLINE: runs CMDLINE in DIR in a console of its own, as typed in a console
// window, to its end. CTRLC "-": nothing more; "FILE|TEXT": once FILE holds TEXT, a Ctrl+C to every
// process of the console. Exit code and the console's text, its rows joined by line breaks.
std::string cmd_console(const std::vector<Str>& a) {
    if (a.size() != 3) return "{\"error\":\"usage: console DIR CTRLC CMDLINE\"}";
    // Our own answer still goes where the rig reads it, not to the new console.
    HANDLE answer = GetStdHandle(STD_OUTPUT_HANDLE);
    FreeConsole();
    if (!AllocConsole()) return "{\"error\":\"no console\",\"code\":" + num(GetLastError()) + "}";
    SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);  // the Ctrl+C is for the program
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr);
    HANDLE keys = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
    SetConsoleScreenBufferSize(screen, COORD{400, 2000});  // no line wraps, nothing scrolled away
    Str line = a[2];
    STARTUPINFOW si = {sizeof(si)};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = keys;
    si.hStdOutput = si.hStdError = screen;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, a[0].c_str(), &si, &pi))
        return "{\"error\":\"cannot start\",\"code\":" + num(GetLastError()) + "}";
    bool sent = false;
    if (a[1] != L"-") {
        const size_t bar = a[1].find(L'|');
        const Str file = a[1].substr(0, bar);
        const Str wanted = a[1].substr(bar + 1);
        std::string text(wanted.size() * 3, '\0');
        text.resize(WideCharToMultiByte(CP_UTF8, 0, wanted.data(), (int)wanted.size(), &text[0], (int)text.size(),
                                        nullptr, nullptr));
        for (int i = 0; i < 6000 && WaitForSingleObject(pi.hProcess, 10) == WAIT_TIMEOUT; ++i) {
            bool ok;
            if (read_all(file, ok).find(text) == std::string::npos) continue;
            sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
            break;
        }
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    Str text;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::vector<wchar_t> row(info.dwSize.X);
        DWORD got = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), (DWORD)row.size(), COORD{0, y}, &got);
        Str r(row.data(), got);
        while (!r.empty() && r.back() == L' ') r.pop_back();
        text += r + L"\n";
    }
    SetStdHandle(STD_OUTPUT_HANDLE, answer);
    return "{\"exit\":" + num(code) + ",\"ctrlc\":" + (sent ? "true" : "false") + ",\"screen\":" + jstr(text) + "}";
}

// The process's environment as a JSON object.
std::string environment_json() {
    std::string r = "{";
    wchar_t* block = GetEnvironmentStringsW();
    bool first = true;
    for (const wchar_t* e = block; e && *e; e += wcslen(e) + 1) {
        Str entry(e);
        size_t eq = entry.find(L'=', 1);
        if (eq == Str::npos) continue;
        if (!first) r += ",";
        first = false;
        r += jstr(entry.substr(0, eq)) + ":" + jstr(entry.substr(eq + 1));
    }
    if (block) FreeEnvironmentStringsW(block);
    return r + "}";
}

std::string cmd_dacl(const std::vector<Str>& a) {
    if (a.empty()) return "{\"error\":\"usage: dacl PATH [SDDL]\"}";
    if (a.size() > 1) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(a[1].c_str(), SDDL_REVISION_1, &sd, nullptr) ||
            !GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted))
            return "{\"error\":\"bad SDDL\"}";
        DWORD e = SetNamedSecurityInfoW(const_cast<wchar_t*>(a[0].c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, dacl, nullptr);
        LocalFree(sd);
        if (e) return "{\"error\":\"set\",\"code\":" + num(e) + "}";
    }
    PSECURITY_DESCRIPTOR sd = nullptr;
    DWORD e = GetNamedSecurityInfoW(a[0].c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                    nullptr, &sd);
    if (e) return "{\"error\":\"get\",\"code\":" + num(e) + "}";
    LPWSTR text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                         nullptr);
    std::string r = "{\"sddl\":" + jstr(text ? text : L"") + "}";
    if (text) LocalFree(text);
    LocalFree(sd);
    return r;
}

std::string cmd_hold_mutex(const std::vector<Str>& a) {
    if (a.size() < 2) return "{\"error\":\"usage: hold-mutex NAME FILE\"}";
    HANDLE m = CreateMutexW(nullptr, TRUE, a[0].c_str());
    if (!m) return "{\"error\":\"cannot create\",\"code\":" + num(GetLastError()) + "}";
    HANDLE f = CreateFileW(a[1].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    for (int i = 0; i < 12000 && GetFileAttributesW(a[1].c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
    CloseHandle(m);
    return "{\"held\":true}";
}

std::string cmd_reg_link(const std::vector<Str>& a) {
    if (a.size() < 2) return "{\"error\":\"usage: reg-link KEY TARGET\"}";
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, a[0].c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                              KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return "{\"error\":\"create\",\"code\":" + num(rc) + "}";
    rc = RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(a[1].data()),
                        static_cast<DWORD>(a[1].size() * sizeof(wchar_t)));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return "{\"error\":\"set\",\"code\":" + num(rc) + "}";
    return "{\"linked\":true}";
}

std::string cmd_hold_file(const std::vector<Str>& a) {
    if (a.size() < 2) return "{\"error\":\"usage: hold-file PATH FILE\"}";
    HANDLE held =
        CreateFileW(a[0].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return "{\"error\":\"cannot open\",\"code\":" + num(GetLastError()) + "}";
    HANDLE f = CreateFileW(a[1].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    for (int i = 0; i < 12000 && GetFileAttributesW(a[1].c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
    CloseHandle(held);
    return "{\"held\":true}";
}

std::string dispatch(const std::vector<Str>& a) {
    if (a.empty()) return "{\"error\":\"usage: inspect|reg|ps|run\"}";
    std::vector<Str> rest(a.begin() + 1, a.end());
    if (a[0] == L"inspect") return cmd_inspect(rest);
    if (a[0] == L"reg") return cmd_reg(rest);
    if (a[0] == L"ps") return cmd_ps();
    if (a[0] == L"run") return cmd_run(rest);
    if (a[0] == L"run-unseen") return cmd_run_unseen(rest);
    if (a[0] == L"launch") return cmd_launch(rest);
    if (a[0] == L"pipe") return cmd_pipe(rest);
    if (a[0] == L"pipe-message") return cmd_pipe(rest, PipeInput::Message);
    if (a[0] == L"pipe-open") return cmd_pipe(rest, PipeInput::Open);
    if (a[0] == L"console") return cmd_console(rest);
    if (a[0] == L"env") return environment_json();
    if (a[0] == L"hold-mutex") return cmd_hold_mutex(rest);
    if (a[0] == L"hold-file") return cmd_hold_file(rest);
    if (a[0] == L"reg-link") return cmd_reg_link(rest);
    if (a[0] == L"dacl") return cmd_dacl(rest);
    return "{\"error\":\"unknown command\"}";
}

// ---------------------------------------------------------------- recorder

void append_log(const std::string& line) {
    CreateDirectoryW(L"C:\\e2e", nullptr);
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE h = CreateFileW(L"C:\\e2e\\commands.log", FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            Sleep(10);
            continue;
        }
        OVERLAPPED o = {};
        LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &o);
        SetFilePointer(h, 0, nullptr, FILE_END);
        DWORD w;
        WriteFile(h, line.data(), (DWORD)line.size(), &w, nullptr);
        UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &o);
        CloseHandle(h);
        return;
    }
}

bool read_dword(const Str& key, const Str& name, DWORD* out) {
    DWORD size = sizeof(*out);
    return RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY,
                        nullptr, out, &size) == ERROR_SUCCESS;
}

// Sets a value only where the key is there already, as the tools change only what exists.
void write_dword(const Str& key, const Str& name, DWORD value) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return;
    RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(k);
}

// A service's running state as sc sees it: C:\e2e\sc-<service>-state.txt holds "running" or
// "stopped" once a test has seeded it or sc has changed it; before that, an automatic service runs.
Str service_state_file(const Str& service) { return L"C:\\e2e\\sc-" + service + L"-state.txt"; }

bool service_running(const Str& service, const Str& key) {
    bool ok;
    std::string state = read_all(service_state_file(service), ok);
    if (ok) return state.rfind("running", 0) == 0;
    DWORD start = 0;
    return read_dword(key, L"Start", &start) && start == 2;
}

void set_service_running(const Str& service, bool running) {
    HANDLE h = CreateFileW(service_state_file(service).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    const char* text = running ? "running" : "stopped";
    DWORD w;
    WriteFile(h, text, (DWORD)strlen(text), &w, nullptr);
    CloseHandle(h);
}

// sc as Windows' own answers: 1060 for a service that is not installed, 1062 for a stop of a
// stopped one, 1056 for a start of a running one, 1058 for a start of a disabled one.
int sc_effect(const Str& low) {
    for (const wchar_t* verb : {L" config ", L" stop ", L" start "}) {
        size_t at = low.find(verb);
        if (at == Str::npos) continue;
        const size_t from = at + wcslen(verb);
        Str service = low.substr(from, low.find(L' ', from) - from);
        while (!service.empty() && (service.back() == L'"' || service.back() == L'\r' || service.back() == L'\n'))
            service.pop_back();
        const Str key = L"SYSTEM\\CurrentControlSet\\services\\" + service;
        HKEY k;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS)
            return ERROR_SERVICE_DOES_NOT_EXIST;
        RegCloseKey(k);
        const bool running = service_running(service, key);
        if (Str(verb) == L" stop ") {
            if (!running) return ERROR_SERVICE_NOT_ACTIVE;
            set_service_running(service, false);
            return 0;
        }
        if (Str(verb) == L" start ") {
            if (running) return ERROR_SERVICE_ALREADY_RUNNING;
            DWORD start = 0;
            if (read_dword(key, L"Start", &start) && start == 4) return ERROR_SERVICE_DISABLED;
            set_service_running(service, true);
            return 0;
        }
        size_t type = low.find(L"start= ");
        if (type == Str::npos) return ERROR_INVALID_PARAMETER;
        Str word = low.substr(type + 7);
        while (!word.empty() && (word.back() == L' ' || word.back() == L'"')) word.pop_back();
        DWORD start = word == L"disabled" ? 4 : word == L"demand" ? 3 : 2;
        write_dword(key, L"Start", start);
        DWORD delayed;
        if (word == L"delayed-auto" || read_dword(key, L"DelayedAutoStart", &delayed))
            write_dword(key, L"DelayedAutoStart", word == L"delayed-auto" ? 1 : 0);
        return 0;
    }
    return ERROR_INVALID_PARAMETER;
}

// What the real tools change, so that a fresh reading after them finds it: sc's start types and
// running states, fsutil's TRIM setting, powercfg's hibernation file. The exit code the tool gives.
int tool_effect(const Str& tool, const Str& low) {
    if (tool == L"sc") {
        return sc_effect(low);
    } else if (tool == L"fsutil") {
        const Str set = L"behavior set disabledeletenotify ";
        size_t at = low.find(set);
        if (at == Str::npos) return 0;
        write_dword(L"SYSTEM\\CurrentControlSet\\Control\\FileSystem", L"DisableDeleteNotification",
                    wcstoul(low.c_str() + at + set.size(), nullptr, 10));
        HANDLE h =
            CreateFileW(L"C:\\e2e\\fsutil-from-registry.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    } else if (tool == L"powercfg") {
        const bool off = low.find(L"/h off") != Str::npos;
        if (!off && low.find(L"/h on") == Str::npos) return 0;
        if (off) {
            DeleteFileW(L"C:\\hiberfil.sys");
        } else {
            HANDLE h = CreateFileW(L"C:\\hiberfil.sys", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, nullptr);
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        }
        write_dword(L"SYSTEM\\CurrentControlSet\\Control\\Power", L"HibernateEnabled", off ? 0 : 1);
    }
    return 0;
}

int record(const Str& tool) {
    wchar_t cwd[MAX_PATH * 2] = L"";
    GetCurrentDirectoryW(MAX_PATH * 2, cwd);
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t stamp[64];
    swprintf(stamp, 64, L"%02u:%02u:%02u.%03u", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    Str cl = GetCommandLineW();
    append_log("{\"tool\":" + jstr(tool) + ",\"cmdline\":" + jstr(cl) + ",\"cwd\":" + jstr(cwd) + ",\"pid\":" +
               num(GetCurrentProcessId()) + ",\"time\":" + jstr(stamp) + ",\"env\":" + environment_json() + "}\n");
    if (tool != L"fsutil") {
        // A slow tool: it works for a while, or (held) until the test removes its hold file, then
        // says in the log that it has ended.
        bool ok, held;
        std::string d = read_all(L"C:\\e2e\\" + tool + L"-delay-ms.txt", ok);
        const Str hold = L"C:\\e2e\\" + tool + L"-hold.txt";
        read_all(hold, held);
        if (ok) Sleep(strtoul(d.c_str(), nullptr, 10));
        for (int i = 0; held && i < 12000 && GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(10);
        if (ok || held) {
            append_log("{\"tool\":" + jstr(tool + L" ended") + ",\"cmdline\":" + jstr(cl) + ",\"cwd\":" + jstr(cwd) +
                       ",\"pid\":" + num(GetCurrentProcessId()) + ",\"time\":\"\"}\n");
        }
    }
    Str low = cl;
    for (auto& c : low) c = towlower(c);
    const int answer = tool_effect(tool, low);
    if (tool == L"fsutil") {
        if (low.find(L"behavior query disabledeletenotify") != Str::npos) {
            bool ok;
            std::string d = read_all(L"C:\\e2e\\fsutil-delay-ms.txt", ok);
            if (ok) Sleep(strtoul(d.c_str(), nullptr, 10));
            std::string answer = read_all(L"C:\\e2e\\fsutil-answer.txt", ok);
            // Once a test's fsutil has set the value, it answers from the registry, as the real one.
            bool fromRegistry;
            read_all(L"C:\\e2e\\fsutil-from-registry.txt", fromRegistry);
            if (fromRegistry) {
                DWORD v = 0;
                read_dword(L"SYSTEM\\CurrentControlSet\\Control\\FileSystem", L"DisableDeleteNotification", &v);
                answer = "NTFS DisableDeleteNotify = " + std::to_string(v) + "\r\n";
                ok = true;
            }
            DWORD w;
            if (ok && !answer.empty())
                WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), answer.data(), (DWORD)answer.size(), &w, nullptr);
            // A tool that leaves a process of its own behind holding the output open: the reader
            // must not wait for it once the console has ended.
            read_all(L"C:\\e2e\\fsutil-grandchild.txt", ok);
            if (ok) {
                wchar_t self[MAX_PATH * 2];
                DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
                Str line = L"\"" + Str(self, n) + L"\" linger";
                STARTUPINFOW si = {sizeof(si)};
                PROCESS_INFORMATION pi = {};
                if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
                    CloseHandle(pi.hThread);
                    CloseHandle(pi.hProcess);
                }
            }
            // A tool that never stops talking: the reader must neither hang nor run out of memory.
            read_all(L"C:\\e2e\\fsutil-endless.txt", ok);
            if (ok && !answer.empty())
                while (WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), answer.data(), (DWORD)answer.size(), &w, nullptr)) {}
        }
    }
    if (tool == L"fsutil" && cl.find(L" linger") != Str::npos) Sleep(120000);
    bool failing;
    std::string code = read_all(L"C:\\e2e\\" + tool + L"-exit.txt", failing);
    if (failing) return static_cast<int>(strtoul(code.c_str(), nullptr, 10));
    if (answer) return answer;
    if (tool == L"regedit" || tool == L"dfrgui") {
        // Wait in a message loop like the real windowed tools: a starter that waits for input
        // idle (WinExec does, up to 30 s) goes on at once instead of hanging.
        SetTimer(nullptr, 0, 120000, nullptr);
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0 && m.message != WM_TIMER) DispatchMessageW(&m);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    SetProcessDPIAware();
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    Str name(path, n);
    size_t slash = name.find_last_of(L"\\/");
    if (slash != Str::npos) name = name.substr(slash + 1);
    for (auto& c : name) c = towlower(c);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, L".exe") == 0) name.resize(name.size() - 4);
    static const wchar_t* tools[] = {L"sc",     L"fsutil",  L"powercfg", L"wmic",
                                     L"dfrgui", L"regedit", L"hh",       L"powershell"};
    for (auto t : tools)
        if (name == t) return record(name);
    std::vector<Str> a(argv + 1, argv + argc);
    out(dispatch(a));
    return 0;
}
