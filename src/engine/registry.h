// The registry key the program reads and writes through: one key open at a time, closed by the
// next open and at the end of its scope; typed reads and writes that throw with the message the
// user sees, and raw ones that answer with the registry's code.
#pragma once
#include <cstdint>
#include <vector>
#include "engine/errors.h"
#include "engine/platform.h"

namespace korvane {

class RegistryKey {
public:
    // Keys are opened below root; the 64-bit view always.
    explicit RegistryKey(RegistryApi& api, RootKey root = RootKey::LocalMachine) : api_(api), root_(root) {}
    ~RegistryKey() { CloseKey(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // A leading backslash starts the path at the root key; it is stripped before the call.
    // Full access (kAccessRule); a failed open keeps the key open before.
    bool OpenKey(const Str& key, bool canCreate);
    bool OpenKeyReadOnly(const Str& key);
    // The same opens, answering with the registry's code (kErrFileNotFound: no such key).
    long Open(const Str& key, bool canCreate);
    long OpenReadOnly(const Str& key);
    // Opened, or created, as the key itself: false when it is a registry link.
    bool OpenKeyNotLink(const Str& key);
    void CloseKey();

    bool ValueExists(const Str& name);
    int GetDataSize(const Str& name);  // -1 when the value cannot be queried
    std::int32_t ReadInteger(const Str& name);
    Str ReadString(const Str& name);
    void WriteInteger(const Str& name, std::int32_t value);
    void WriteString(const Str& name, const Str& value);
    // A value of any type, its data exactly as given; SetRaw answers instead of throwing.
    void WriteRaw(const Str& name, std::uint32_t type, const Bytes& data);
    long SetRaw(const Str& name, std::uint32_t type, const Bytes& data);
    // kErrSuccess with the value's type and data, kErrFileNotFound, or another error (kErrMoreData:
    // over limit bytes, or still growing).
    long ReadBounded(const Str& name, std::uint32_t limit, std::uint32_t* type, Bytes* data);
    bool DeleteValue(const Str& name);
    void GetKeyNames(std::vector<Str>& names);

    std::vector<Str> ReadStringList(const Str& name);

private:
    long OpenWith(const Str& key, std::uint32_t access, bool create);
    RegistryApi& api_;
    const RootKey root_;
    RegistryApi::Key current_ = 0;
};

// The multi-string walk: every zero unit ends an item (an empty one too), units after the
// last zero are dropped, an odd last byte is ignored.
std::vector<Str> DecodeMultiString(const std::uint8_t* data, std::size_t bytes);
Bytes EncodeMultiString(const std::vector<Str>& list);

}  // namespace korvane
