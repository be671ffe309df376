// The registry class: the usual registry object plus multi-string values.
#pragma once
#include <cstdint>
#include <vector>
#include "engine/errors.h"
#include "engine/platform.h"

namespace korvane {

class RegistryKey {
public:
    explicit RegistryKey(RegistryApi& api, korvane::RootKey root = korvane::RootKey::LocalMachine)
        : RootKey(root), api_(api) {}
    ~RegistryKey() { CloseKey(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    korvane::RootKey RootKey = korvane::RootKey::LocalMachine;
    std::uint32_t Access = kAccessRule;

    // A leading backslash starts the path at the root key; it is stripped before the call.
    bool OpenKey(const Str& key, bool canCreate);
    // Read access, keeping the 64-bit view flag of Access.
    bool OpenKeyReadOnly(const Str& key);
    // Opened, or created, as the key itself: false when it is a registry link.
    bool OpenKeyNotLink(const Str& key);
    void CloseKey();
    RegistryApi::Key CurrentKey() const { return current_; }

    bool ValueExists(const Str& name);
    int GetDataSize(const Str& name);  // -1 when the value cannot be queried
    std::int32_t ReadInteger(const Str& name);
    Str ReadString(const Str& name);
    void WriteInteger(const Str& name, std::int32_t value);
    void WriteString(const Str& name, const Str& value);
    // A value of any type, its data exactly as given.
    void WriteRaw(const Str& name, std::uint32_t type, const Bytes& data);
    bool DeleteValue(const Str& name);
    void GetKeyNames(std::vector<Str>& names);

    std::vector<Str> ReadStringList(const Str& name);
    void WriteStringList(const Str& name, const std::vector<Str>& list);

private:
    bool Open(const Str& key, std::uint32_t access, bool create);
    RegistryApi& api_;
    RegistryApi::Key current_ = 0;
};

// The multi-string walk: every zero unit ends an item (an empty one too), units after the
// last zero are dropped, an odd last byte is ignored.
std::vector<Str> DecodeMultiString(const std::uint8_t* data, std::size_t bytes);
Bytes EncodeMultiString(const std::vector<Str>& list);

}  // namespace korvane
