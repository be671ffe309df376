// REG_MULTI_SZ data as the registry hands it back: the walk itself, and ReadStringList over an
// in-memory registry answer whose type, result and reported size come from the input too.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/registry.h"
#include "fuzz_check.h"

using namespace korvane;

namespace {

// One key, one value; the answer is whatever the input says.
class OneValueRegistry : public RegistryApi {
public:
    std::uint32_t type = kRegMultiSz;
    Bytes data;
    bool failRead = false;    // the data read fails although the size query succeeded
    std::uint32_t extra = 0;  // the value grew by this many bytes between size query and read

    long OpenKey(RootKey, const Str&, std::uint32_t, bool, Key* out) override {
        *out = 1;
        return kErrSuccess;
    }
    void CloseKey(Key) override {}
    long QueryValue(Key key, const Str& name, std::uint32_t* t, std::uint8_t* buf, std::uint32_t* size) override {
        if (key != 1 || name != L"PagingFiles") return kErrFileNotFound;
        *t = type;
        const auto have = static_cast<std::uint32_t>(data.size());
        if (!buf) {
            *size = have;
            return kErrSuccess;
        }
        if (failRead) return kErrAccessDenied;
        const std::uint32_t now = have + extra;
        if (now > *size) {
            *size = now;
            return kErrMoreData;
        }
        std::memcpy(buf, data.data(), have);
        *size = have;
        return kErrSuccess;
    }
    long SetValue(Key, const Str&, std::uint32_t, const std::uint8_t*, std::uint32_t) override { return kErrSuccess; }
    long DeleteValue(Key, const Str&) override { return kErrSuccess; }
    long EnumSubKeys(Key, std::vector<Str>*) override { return kErrSuccess; }
    long CreateKeyNotLink(RootKey, const Str&, std::uint32_t, Key* out) override {
        *out = 1;
        return kErrSuccess;
    }
};

void CheckWalk(const std::uint8_t* data, std::size_t size) {
    const std::vector<Str> list = DecodeMultiString(data, size);
    const std::size_t units = size / 2;
    std::size_t zeros = 0, lastZeroEnd = 0;
    for (std::size_t u = 0; u < units; ++u) {
        if (data[2 * u] == 0 && data[2 * u + 1] == 0) {
            ++zeros;
            lastZeroEnd = 2 * (u + 1);
        }
    }
    FUZZ_CHECK(list.size() == zeros);  // every zero unit ends one item, an empty one too
    for (const Str& item : list) FUZZ_CHECK(item.find(L'\0') == Str::npos);
    // Re-encoding gives the data up to its last zero unit, plus the writer's closing zero.
    const Bytes again = EncodeMultiString(list);
    FUZZ_CHECK(again.size() == lastZeroEnd + 2);
    FUZZ_CHECK(std::memcmp(again.data(), data, lastZeroEnd) == 0);
    FUZZ_CHECK(again[lastZeroEnd] == 0 && again[lastZeroEnd + 1] == 0);
    // A list ending in an empty item, written without it, is exactly the data up to the last zero.
    if (!list.empty() && list.back().empty()) {
        const std::vector<Str> shorter(list.begin(), list.end() - 1);
        FUZZ_CHECK(EncodeMultiString(shorter) == Bytes(data, data + lastZeroEnd));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckWalk(data, size);
    if (size < 1) return 0;

    // First byte: how the registry answers; the rest is the value's data.
    const std::uint8_t mode = data[0];
    OneValueRegistry api;
    const std::uint32_t types[] = {kRegMultiSz, kRegMultiSz, kRegSz, kRegDword, kRegBinary, kRegExpandSz, kRegNone, 99};
    api.type = types[mode & 7];
    api.failRead = (mode & 0x18) == 0x18;
    api.extra = (mode & 0x60) == 0x60 ? 2 : 0;
    api.data.assign(data + 1, data + size);

    RegistryKey reg(api);
    FUZZ_CHECK(reg.OpenKeyReadOnly(L"\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management"));
    std::vector<Str> list;
    bool threw = false;
    try {
        list = reg.ReadStringList(L"PagingFiles");
    } catch (const RegistryError& e) {
        threw = true;
        const bool readFailed = e.Message() == L"Error RegistryExt Get Data Failed on PagingFiles";
        const bool wrongType = e.Message() == L"Error RegistryExt Invalid RegType on PagingFiles";
        FUZZ_CHECK(readFailed || wrongType);
        FUZZ_CHECK(!api.data.empty());
        if (wrongType) FUZZ_CHECK(api.type != kRegMultiSz && !api.failRead && api.extra == 0);
        if (readFailed) FUZZ_CHECK(api.failRead || api.extra != 0);
    }
    if (!threw) {
        FUZZ_CHECK(!api.failRead || api.data.empty());
        if (api.data.empty())
            FUZZ_CHECK(list.empty());
        else
            FUZZ_CHECK(list == DecodeMultiString(api.data.data(), api.data.size()));
    }
    // A value that does not exist is an empty list, not an error.
    FUZZ_CHECK(reg.ReadStringList(L"NoSuchValue").empty());
    return 0;
}
