// The engine's registry (RegistryApi) on the Win32 registry calls.
#pragma once
#include "win/win.h"

#include <vector>

#include "engine/platform.h"

namespace korvane::win {

class WinRegistry : public RegistryApi {
public:
    long OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) override;
    void CloseKey(Key key) override;
    // RegQueryValueExW.
    long QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override;
    long SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size) override;
    long DeleteValue(Key key, const Str& name) override;
    long EnumSubKeys(Key key, std::vector<Str>* names) override;
    long CreateKeyNotLink(RootKey root, const Str& path, std::uint32_t access, Key* out) override;
};

}  // namespace korvane::win
