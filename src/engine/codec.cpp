#include "engine/codec.h"

namespace korvane {

void PutUtf16Unit(Bytes& out, unsigned unit, bool bigEndian) {
    const auto lo = static_cast<std::uint8_t>(unit & 0xFF), hi = static_cast<std::uint8_t>((unit >> 8) & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
}

void PutUtf16(Bytes& out, const Str& text, bool bigEndian) {
    for (wchar_t c : text) {
        auto u = static_cast<std::uint32_t>(c);
        if (u > 0xFFFF) {
            u -= 0x10000;
            PutUtf16Unit(out, 0xD800 + (u >> 10), bigEndian);
            PutUtf16Unit(out, 0xDC00 + (u & 0x3FF), bigEndian);
        } else {
            PutUtf16Unit(out, u, bigEndian);
        }
    }
}

Str Utf16Units(const std::uint8_t* data, std::size_t bytes, bool bigEndian) {
    Str s;
    s.reserve(bytes / 2);
    for (std::size_t i = 0; i + 1 < bytes; i += 2)
        s += static_cast<wchar_t>(bigEndian ? (data[i] << 8) | data[i + 1] : data[i] | (data[i + 1] << 8));
    return s;
}

std::uint32_t DwordFrom(const std::uint8_t* data) {
    return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
}

std::array<std::uint8_t, 4> DwordBytes(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace korvane
