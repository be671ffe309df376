// UTF-16 text and DWORDs as the registry and the program's files hold them: little-endian unless
// asked otherwise, one code unit per character (a character beyond 16 bits as its surrogate pair).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include "engine/text.h"

namespace korvane {

void PutUtf16Unit(Bytes& out, unsigned unit, bool bigEndian = false);
void PutUtf16(Bytes& out, const Str& text, bool bigEndian = false);
// Every unit of the bytes, zero units included; an odd last byte is ignored.
Str Utf16Units(const std::uint8_t* data, std::size_t bytes, bool bigEndian = false);

std::uint32_t DwordFrom(const std::uint8_t* data);  // four bytes
std::array<std::uint8_t, 4> DwordBytes(std::uint32_t value);

}  // namespace korvane
