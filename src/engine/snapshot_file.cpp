#include "engine/snapshot_file.h"

#include "engine/codec.h"

namespace korvane {

namespace {

bool StartsWith(const Bytes& b, std::initializer_list<std::uint8_t> mark) {
    if (b.size() < mark.size()) return false;
    size_t i = 0;
    for (std::uint8_t m : mark)
        if (b[i++] != m) return false;
    return true;
}

}  // namespace

DecodedSnapshotFile DecodeSnapshotFile(const Bytes& bytes, const AnsiDecoder& ansi) {
    DecodedSnapshotFile r;
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        r.encoding = kSnapshotUtf8;
        r.text = Utf8ToStr(std::string(bytes.begin() + 3, bytes.end()));
    } else if (StartsWith(bytes, {0xFF, 0xFE})) {
        r.encoding = kSnapshotUtf16LE;
        r.text = Utf16Units(bytes.data() + 2, bytes.size() - 2);
    } else if (StartsWith(bytes, {0xFE, 0xFF})) {
        r.encoding = kSnapshotUtf16BE;
        r.text = Utf16Units(bytes.data() + 2, bytes.size() - 2, true);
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
