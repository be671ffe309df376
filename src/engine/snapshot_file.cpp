#include "engine/snapshot_file.h"

namespace korvane {

namespace {

bool StartsWith(const Bytes& b, std::initializer_list<std::uint8_t> mark) {
    if (b.size() < mark.size()) return false;
    size_t i = 0;
    for (std::uint8_t m : mark)
        if (b[i++] != m) return false;
    return true;
}

Str DecodeUtf16(const Bytes& b, size_t from, bool bigEndian) {
    Str s;
    for (size_t i = from; i + 1 < b.size(); i += 2)
        s += static_cast<wchar_t>(bigEndian ? (b[i] << 8) | b[i + 1] : b[i] | (b[i + 1] << 8));
    return s;
}

void PutUtf16(Bytes& out, const Str& s, bool bigEndian) {
    for (wchar_t c : s) {
        const auto u = static_cast<std::uint16_t>(c);
        const auto hi = static_cast<std::uint8_t>(u >> 8), lo = static_cast<std::uint8_t>(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
}

}  // namespace

DecodedSnapshotFile DecodeSnapshotFile(const Bytes& bytes, const AnsiDecoder& ansi) {
    DecodedSnapshotFile r;
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        r.encoding = kSnapshotUtf8;
        r.text = Utf8ToStr(std::string(bytes.begin() + 3, bytes.end()));
    } else if (StartsWith(bytes, {0xFF, 0xFE})) {
        r.encoding = kSnapshotUtf16LE;
        r.text = DecodeUtf16(bytes, 2, false);
    } else if (StartsWith(bytes, {0xFE, 0xFF})) {
        r.encoding = kSnapshotUtf16BE;
        r.text = DecodeUtf16(bytes, 2, true);
    } else {
        r.encoding = kSnapshotAnsi;
        r.text = ansi(bytes);
    }
    return r;
}

Bytes EncodeSnapshotFile(const Str& snapshot, unsigned encoding, const AnsiEncoder& ansi) {
    Bytes out;
    switch (encoding) {
        case kSnapshotUtf8: {
            out = {0xEF, 0xBB, 0xBF};
            const std::string u = StrToUtf8(snapshot);
            out.insert(out.end(), u.begin(), u.end());
            break;
        }
        case kSnapshotUtf16LE:
            out = {0xFF, 0xFE};
            PutUtf16(out, snapshot, false);
            break;
        case kSnapshotUtf16BE:
            out = {0xFE, 0xFF};
            PutUtf16(out, snapshot, true);
            break;
        default: out = ansi(snapshot); break;
    }
    return out;
}

bool ParseSnapshot(const Str& text, Str* snapshot) {
    const Str first = text.substr(0, text.find_first_of(L"\r\n"));
    if (first.size() != static_cast<size_t>(kSnapshotLength)) return false;
    for (wchar_t c : first)
        if (c != L'0' && c != L'1') return false;
    if (snapshot) *snapshot = first;
    return true;
}

}  // namespace korvane
