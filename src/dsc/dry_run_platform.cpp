/*
 * Stands between the engine and the real registry, processes and files: reads go through to the
 * inner objects, while registry changes, program starts and file deletions become lines of text in
 * the one step list the three classes share. The key map ties the registry calls together: OpenKey
 * notes each key's name and whether it is real, and later calls go by that note. Since nothing is
 * changed, a later read still gives the old value.
 */
#include "dsc/dry_run_platform.h"

namespace korvane {

namespace {

Str RootName(RootKey root) { return root == RootKey::LocalMachine ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER"; }

// Two digits a byte with commas between: 0a and ff give "0a,ff", and no bytes give an empty
// string.
Str Hex(const std::uint8_t* data, std::uint32_t size) {
    static const wchar_t kHex[] = L"0123456789abcdef";
    Str s;
    for (std::uint32_t i = 0; i < size; ++i) {
        if (i) s += L',';
        s += kHex[data[i] >> 4];
        s += kHex[data[i] & 0xF];
    }
    return s;
}

// The data as regedit would name it: a DWORD in decimal, text in quotes, anything else in hex.
Str Shown(std::uint32_t type, const std::uint8_t* data, std::uint32_t size) {
    // The bytes are little-endian: 2c 01 00 00 is shown as 300. The top byte is made unsigned
    // before its shift, since 0x80 or more would otherwise reach the sign bit of an int.
    if (type == kRegDword && size == 4)
        return L"REG_DWORD " + std::to_wstring(data[0] | (data[1] << 8) | (data[2] << 16) |
                                               (static_cast<std::uint32_t>(data[3]) << 24));
    // An odd size cannot be whole UTF-16 units, so such data falls through to hex.
    if ((type == kRegSz || type == kRegExpandSz) && size % 2 == 0) {
        Str text;
        for (std::uint32_t i = 0; i + 1 < size; i += 2) {
            const wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
            if (c == 0) break;
            text += c;
        }
        return Str(type == kRegSz ? L"REG_SZ" : L"REG_EXPAND_SZ") + L" \"" + text + L"\"";
    }
    return L"type " + std::to_wstring(type) + L" hex:" + Hex(data, size);
}

}  // namespace

long DryRunRegistry::OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) {
    const Str name = RootName(root) + L"\\" + path;
    // Write rights are masked out and create is passed as false, so the inner registry cannot
    // create the key; of the caller's access only the 64-bit view flag is kept.
    const long r = inner_.OpenKey(root, path, kKeyRead | (access & kKeyWow64_64), false, out);
    if (r == kErrSuccess) {
        keys_[*out] = {name, true};
        return r;
    }
    // Only a missing key that was to be created gets a placeholder handle; any other error goes
    // back to the caller unchanged.
    if (r != kErrFileNotFound || !create) return r;
    *out = nextMissing_--;
    keys_[*out] = {name, false};
    steps_.push_back(L"Create " + name);
    return kErrSuccess;
}

void DryRunRegistry::CloseKey(Key key) {
    auto it = keys_.find(key);
    // A placeholder was never opened in the inner registry, so only its entry is dropped.
    if (it != keys_.end() && it->second.real) inner_.CloseKey(key);
    if (it != keys_.end()) keys_.erase(it);
}

long DryRunRegistry::QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data,
                                std::uint32_t* size) {
    auto it = keys_.find(key);
    if (it != keys_.end() && !it->second.real) return kErrFileNotFound;
    return inner_.QueryValue(key, name, type, data, size);
}

long DryRunRegistry::SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data,
                              std::uint32_t size) {
    auto it = keys_.find(key);
    if (it == keys_.end()) return kErrInvalidHandle;
    steps_.push_back(L"Set " + it->second.path + L"\\" + name + L" to " + Shown(type, data, size));
    return kErrSuccess;
}

long DryRunRegistry::DeleteValue(Key key, const Str& name) {
    auto it = keys_.find(key);
    if (it == keys_.end()) return kErrInvalidHandle;
    std::uint32_t type = 0, size = 0;
    // Null data asks only whether the value exists; any failure is returned as not found and
    // records no step.
    if (QueryValue(key, name, &type, nullptr, &size) != kErrSuccess) return kErrFileNotFound;
    steps_.push_back(L"Delete " + it->second.path + L"\\" + name);
    return kErrSuccess;
}

long DryRunRegistry::EnumSubKeys(Key key, std::vector<Str>* names) {
    auto it = keys_.find(key);
    if (it != keys_.end() && !it->second.real) return names->clear(), kErrSuccess;
    return inner_.EnumSubKeys(key, names);
}

ProcessApi::Started DryRunProcesses::StartHidden(const Str&, const Str& commandLine, const Str&) {
    steps_.push_back(L"Run " + commandLine);
    return ++next_;
}

void DryRunProcesses::StartShown(const Str&, const Str& commandLine) { steps_.push_back(L"Run " + commandLine); }

void DryRunProcesses::Terminate(std::uint32_t pid) { steps_.push_back(L"End process " + std::to_wstring(pid)); }

bool DryRunFiles::DeleteFile(const Str& path) {
    if (!inner_.FileExists(path)) return false;
    steps_.push_back(L"Delete file " + path);
    return true;
}

bool DryRunFiles::WriteAll(const Str&, const Bytes&, Str* reason) {
    if (reason) *reason = L"what-if: nothing is written";
    return false;
}

bool DryRunFiles::WriteProtected(const Str& path, const Bytes& data, Str* reason) {
    return WriteAll(path, data, reason);
}

}  // namespace korvane
