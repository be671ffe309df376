#include "win/win_registry.h"

namespace korvane::win {

namespace {

HKEY RootHandle(RootKey root) { return root == RootKey::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
HKEY AsKey(RegistryApi::Key key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

long WinRegistry::OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) {
    HKEY key = nullptr;
    LONG rc = create ? RegCreateKeyExW(RootHandle(root), path.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr)
                     : RegOpenKeyExW(RootHandle(root), path.c_str(), 0, access, &key);
    *out = rc == ERROR_SUCCESS ? reinterpret_cast<Key>(key) : 0;
    return rc;
}

void WinRegistry::CloseKey(Key key) {
    if (key) RegCloseKey(AsKey(key));
}

long WinRegistry::QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) {
    DWORD t = 0, n = size ? *size : 0;
    LONG rc = RegQueryValueExW(AsKey(key), name.c_str(), nullptr, &t, data, &n);
    if (type) *type = t;
    if (size) *size = n;
    return rc;
}

long WinRegistry::SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size) {
    return RegSetValueExW(AsKey(key), name.c_str(), 0, type, data, size);
}

long WinRegistry::DeleteValue(Key key, const Str& name) { return RegDeleteValueW(AsKey(key), name.c_str()); }

long WinRegistry::EnumSubKeys(Key key, std::vector<Str>* names) {
    names->clear();
    wchar_t buf[256];  // key names are at most 255 characters
    for (DWORD i = 0;; ++i) {
        DWORD n = 256;
        LONG rc = RegEnumKeyExW(AsKey(key), i, buf, &n, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) return rc;
        names->emplace_back(buf, n);
    }
}

long WinRegistry::CreateKeyNotLink(RootKey root, const Str& path, std::uint32_t access, Key* out) {
    *out = 0;
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(RootHandle(root), path.c_str(), REG_OPTION_OPEN_LINK, access | KEY_QUERY_VALUE, &key);
    if (rc == ERROR_FILE_NOT_FOUND) {
        HKEY made = nullptr;
        rc = RegCreateKeyExW(RootHandle(root), path.c_str(), 0, nullptr, 0, access, nullptr, &made, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        RegCloseKey(made);
        // Opened again as itself: a link that took the name meanwhile is found below.
        rc = RegOpenKeyExW(RootHandle(root), path.c_str(), REG_OPTION_OPEN_LINK, access | KEY_QUERY_VALUE, &key);
    }
    if (rc != ERROR_SUCCESS) return rc;
    // A link is a key whose SymbolicLinkValue names its target.
    DWORD type = 0, size = 0;
    const LONG link = RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, &size);
    if (link != ERROR_FILE_NOT_FOUND) {
        RegCloseKey(key);
        return ERROR_ACCESS_DENIED;
    }
    *out = reinterpret_cast<Key>(key);
    return ERROR_SUCCESS;
}

}  // namespace korvane::win
