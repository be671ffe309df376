#include "engine/registry.h"

#include "engine/codec.h"

namespace korvane {

namespace {
Str StripRoot(const Str& key) { return !key.empty() && key[0] == L'\\' ? key.substr(1) : key; }
Bytes EncodeSz(const Str& s) {
    Bytes b;
    PutUtf16(b, s);
    PutUtf16Unit(b, 0);
    return b;
}
}  // namespace

long RegistryKey::OpenWith(const Str& key, std::uint32_t access, bool create) {
    RegistryApi::Key k = 0;
    const long r = api_.OpenKey(root_, StripRoot(key), access, create, &k);
    if (r != kErrSuccess) return r;
    CloseKey();
    current_ = k;
    return r;
}

long RegistryKey::Open(const Str& key, bool canCreate) { return OpenWith(key, kAccessRule, canCreate); }
long RegistryKey::OpenReadOnly(const Str& key) { return OpenWith(key, kKeyRead | kKeyWow64_64, false); }
bool RegistryKey::OpenKey(const Str& key, bool canCreate) { return Open(key, canCreate) == kErrSuccess; }
bool RegistryKey::OpenKeyReadOnly(const Str& key) { return OpenReadOnly(key) == kErrSuccess; }

bool RegistryKey::OpenKeyNotLink(const Str& key) {
    RegistryApi::Key k = 0;
    if (api_.CreateKeyNotLink(root_, StripRoot(key), kAccessRule, &k) != kErrSuccess) return false;
    CloseKey();
    current_ = k;
    return true;
}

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
        throw RegistryError(Format1(messages::kGetDataFailed, name));
    if (type != kRegDword) throw RegistryError(Format1(messages::kInvalidDataType, name));
    return static_cast<std::int32_t>(DwordFrom(buf));
}

Str RegistryKey::ReadString(const Str& name) {
    int len = GetDataSize(name);
    if (len < 1) return Str();  // a single byte is still data whose type counts
    Bytes buf(static_cast<size_t>(len) + 2, 0);
    std::uint32_t type = 0, size = static_cast<std::uint32_t>(len);
    if (api_.QueryValue(current_, name, &type, buf.data(), &size) != kErrSuccess)
        throw RegistryError(Format1(messages::kGetDataFailed, name));
    if (type != kRegSz && type != kRegExpandSz) throw RegistryError(Format1(messages::kInvalidDataType, name));
    const Str s = Utf16Units(buf.data(), size);
    return s.substr(0, s.find(L'\0'));
}

void RegistryKey::WriteInteger(const Str& name, std::int32_t value) {
    const auto b = DwordBytes(static_cast<std::uint32_t>(value));
    if (api_.SetValue(current_, name, kRegDword, b.data(), 4) != kErrSuccess)
        throw RegistryError(Format1(messages::kSetDataFailed, name));
}

void RegistryKey::WriteString(const Str& name, const Str& value) {
    Bytes b = EncodeSz(value);
    if (api_.SetValue(current_, name, kRegSz, b.data(), static_cast<std::uint32_t>(b.size())) != kErrSuccess)
        throw RegistryError(Format1(messages::kSetDataFailed, name));
}

void RegistryKey::WriteRaw(const Str& name, std::uint32_t type, const Bytes& data) {
    if (SetRaw(name, type, data) != kErrSuccess) throw RegistryError(Format1(messages::kSetDataFailed, name));
}

long RegistryKey::SetRaw(const Str& name, std::uint32_t type, const Bytes& data) {
    return api_.SetValue(current_, name, type, data.data(), static_cast<std::uint32_t>(data.size()));
}

long RegistryKey::ReadBounded(const Str& name, std::uint32_t limit, std::uint32_t* type, Bytes* data) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::uint32_t size = 0;
        long r = api_.QueryValue(current_, name, type, nullptr, &size);
        if (r != kErrSuccess) return r;
        if (size > limit) return kErrMoreData;
        Bytes buf(size + 1u);  // never an empty buffer: a null one asks only for the size
        r = api_.QueryValue(current_, name, type, buf.data(), &size);
        if (r == kErrMoreData) continue;  // it grew between the two calls
        if (r != kErrSuccess) return r;
        if (size > limit || size >= buf.size()) return kErrMoreData;
        buf.resize(size);
        *data = std::move(buf);
        return kErrSuccess;
    }
    return kErrMoreData;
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
    for (wchar_t c : Utf16Units(data, bytes)) {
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
        PutUtf16(b, item);
        PutUtf16Unit(b, 0);
    }
    PutUtf16Unit(b, 0);
    return b;
}

std::vector<Str> RegistryKey::ReadStringList(const Str& name) {
    int size = GetDataSize(name);
    if (size < 1) return {};
    Bytes buf(static_cast<size_t>(size), 0);  // released on every path by its destructor
    std::uint32_t type = 0, got = static_cast<std::uint32_t>(size);
    if (api_.QueryValue(current_, name, &type, buf.data(), &got) != kErrSuccess)
        throw RegistryError(messages::kListGetDataFailed + name);
    if (type != kRegMultiSz) throw RegistryError(messages::kListInvalidType + name);
    if (got > buf.size()) got = static_cast<std::uint32_t>(buf.size());
    return DecodeMultiString(buf.data(), got);
}

}  // namespace korvane
