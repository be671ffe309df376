// UTF-16 and DWORD bytes: both byte orders, a character beyond 16 bits, an odd last byte.
#include <gtest/gtest.h>

#include "engine/codec.h"

namespace korvane::test {
namespace {

TEST(Codec, Utf16BothWaysInEitherByteOrder) {
    for (bool bigEndian : {false, true}) {
        Bytes b;
        PutUtf16(b, L"Я", bigEndian);
        const Bytes want = bigEndian ? Bytes{0x04, 0x2F} : Bytes{0x2F, 0x04};
        EXPECT_EQ(b, want);
        b.push_back(0x61);  // an odd last byte is no unit
        EXPECT_EQ(Utf16Units(b.data(), b.size(), bigEndian), L"Я");
    }
    Bytes zeros;
    PutUtf16(zeros, Str(L"a\0b", 3));
    EXPECT_EQ(Utf16Units(zeros.data(), zeros.size()), Str(L"a\0b", 3));  // zero units kept
    if (sizeof(wchar_t) > 2) {
        Bytes pair;
        PutUtf16(pair, Str(1, static_cast<wchar_t>(0x1F600)));
        EXPECT_EQ(pair, (Bytes{0x3D, 0xD8, 0x00, 0xDE}));
    }
}

TEST(Codec, DwordsAreLittleEndian) {
    const auto b = DwordBytes(0x12345678u);
    EXPECT_EQ(Bytes(b.begin(), b.end()), (Bytes{0x78, 0x56, 0x34, 0x12}));
    const std::uint8_t high[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(DwordFrom(high), 0xFFFFFFFFu);
    EXPECT_EQ(DwordFrom(b.data()), 0x12345678u);
}

}  // namespace
}  // namespace korvane::test
