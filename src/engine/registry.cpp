#include "engine/registry.h"

namespace korvane {

Str Format1(const Str& pattern, const Str& arg) {
    Str r = pattern;
    size_t p = r.find(L"%s");
    if (p != Str::npos) r.replace(p, 2, arg);
    return r;
}

namespace {
Str StripRoot(const Str& key) { return !key.empty() && key[0] == L'\\' ? key.substr(1) : key; }
void Put16(Bytes& b, unsigned u) {
    b.push_back(static_cast<std::uint8_t>(u & 0xFF));
    b.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
}
Bytes EncodeSz(const Str& s) {
    Bytes b;
    for (wchar_t c : s) Put16(b, static_cast<unsigned>(c));
    Put16(b, 0);
    return b;
}
}  // namespace

bool RegistryKey::Open(const Str& key, std::uint32_t access, bool create) {
    RegistryApi::Key k = 0;
    if (api_.OpenKey(RootKey, StripRoot(key), access, create, &k) != kErrSuccess) return false;
    CloseKey();
    current_ = k;
    return true;
}

bool RegistryKey::OpenKey(const Str& key, bool canCreate) { return Open(key, Access, canCreate); }

bool RegistryKey::OpenKeyNotLink(const Str& key) {
    RegistryApi::Key k = 0;
    if (api_.CreateKeyNotLink(RootKey, StripRoot(key), Access, &k) != kErrSuccess) return false;
    CloseKey();
    current_ = k;
    return true;
}

bool RegistryKey::OpenKeyReadOnly(const Str& key) { return Open(key, kKeyRead | (Access & kKeyWow64_64), false); }

void RegistryKey::CloseKey() {
    if (current_) api_.CloseKey(current_);
    current_ = 0;
}

bool RegistryKey::ValueExists(const Str& name) {
    std::uint32_t type = 0, size = 0;
    return api_.QueryValue(current_, name, &type, nullptr, &size) == kErrSuccess;
}

int RegistryKey::GetDataSize(const Str& name) {
    std::uint32_t type = 0, size = 0;
    if (api_.QueryValue(current_, name, &type, nullptr, &size) != kErrSuccess) return -1;
    return static_cast<int>(size);
}

std::int32_t RegistryKey::ReadInteger(const Str& name) {
    std::uint8_t buf[4] = {0, 0, 0, 0};
    std::uint32_t type = 0, size = sizeof buf;
    if (api_.QueryValue(current_, name, &type, buf, &size) != kErrSuccess)
        throw RegistryError(Format1(L"Failed to get data for '%s'", name));
    if (type != kRegDword) throw RegistryError(Format1(L"Invalid data type for '%s'", name));
    return static_cast<std::int32_t>(buf[0] | (buf[1] << 8) | (buf[2] << 16) |
                                     (static_cast<std::uint32_t>(buf[3]) << 24));
}

Str RegistryKey::ReadString(const Str& name) {
    int len = GetDataSize(name);
    if (len < 1) return Str();  // a single byte is still data whose type counts
    Bytes buf(static_cast<size_t>(len) + 2, 0);
    std::uint32_t type = 0, size = static_cast<std::uint32_t>(len);
    if (api_.QueryValue(current_, name, &type, buf.data(), &size) != kErrSuccess)
        throw RegistryError(Format1(L"Failed to get data for '%s'", name));
    if (type != kRegSz && type != kRegExpandSz) throw RegistryError(Format1(L"Invalid data type for '%s'", name));
    Str s;
    for (size_t i = 0; i + 1 < size; i += 2) {
        wchar_t c = static_cast<wchar_t>(buf[i] | (buf[i + 1] << 8));
        if (c == 0) break;
        s += c;
    }
    return s;
}

void RegistryKey::WriteInteger(const Str& name, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    if (api_.SetValue(current_, name, kRegDword, b, 4) != kErrSuccess)
        throw RegistryError(Format1(L"Failed to set data for '%s'", name));
}

void RegistryKey::WriteString(const Str& name, const Str& value) {
    Bytes b = EncodeSz(value);
    if (api_.SetValue(current_, name, kRegSz, b.data(), static_cast<std::uint32_t>(b.size())) != kErrSuccess)
        throw RegistryError(Format1(L"Failed to set data for '%s'", name));
}

void RegistryKey::WriteRaw(const Str& name, std::uint32_t type, const Bytes& data) {
    if (api_.SetValue(current_, name, type, data.data(), static_cast<std::uint32_t>(data.size())) != kErrSuccess)
        throw RegistryError(Format1(L"Failed to set data for '%s'", name));
}

bool RegistryKey::DeleteValue(const Str& name) { return api_.DeleteValue(current_, name) == kErrSuccess; }

void RegistryKey::GetKeyNames(std::vector<Str>& names) {
    names.clear();
    if (!current_) return;
    std::vector<Str> found;
    if (api_.EnumSubKeys(current_, &found) == kErrSuccess) names = std::move(found);
}

std::vector<Str> DecodeMultiString(const std::uint8_t* data, std::size_t bytes) {
    std::vector<Str> list;
    Str item;
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) {
            list.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return list;
}

Bytes EncodeMultiString(const std::vector<Str>& list) {
    Bytes b;
    for (const Str& item : list) {
        for (wchar_t c : item) Put16(b, static_cast<unsigned>(c));
        Put16(b, 0);
    }
    Put16(b, 0);
    return b;
}

std::vector<Str> RegistryKey::ReadStringList(const Str& name) {
    int size = GetDataSize(name);
    if (size < 1) return {};
    Bytes buf(static_cast<size_t>(size), 0);  // released on every path by its destructor
    std::uint32_t type = 0, got = static_cast<std::uint32_t>(size);
    if (api_.QueryValue(current_, name, &type, buf.data(), &got) != kErrSuccess)
        throw RegistryError(L"Error RegistryExt Get Data Failed on " + name);
    if (type != kRegMultiSz) throw RegistryError(L"Error RegistryExt Invalid RegType on " + name);
    if (got > buf.size()) got = static_cast<std::uint32_t>(buf.size());
    return DecodeMultiString(buf.data(), got);
}

void RegistryKey::WriteStringList(const Str& name, const std::vector<Str>& list) {
    Bytes b = EncodeMultiString(list);
    if (api_.SetValue(current_, name, kRegMultiSz, b.data(), static_cast<std::uint32_t>(b.size())) != kErrSuccess)
        throw RegistryError(L"Error RegistryExt Write Param " + name);
}

}  // namespace korvane
