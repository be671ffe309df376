// The file "Save": one "0"/"1" character per option, in the catalogue's order.
#pragma once
#include <cstddef>
#include <functional>
#include "engine/catalogue.h"
#include "engine/text.h"

namespace korvane {

constexpr int kSnapshotLength = kOptionCount;

// A valid file is at most 30 bytes (a UTF-16 mark and the fourteen characters) plus whatever follows
// its first line; a file longer than this margin counts as damaged, and no more of it is read.
constexpr std::size_t kSnapshotFileMaxBytes = 4096;

// Position p holds the option at catalogue index p - 1 (their order on screen).

// How the file is encoded; the kind of the last file loaded is kept for later saves.
enum SnapshotEncoding : unsigned {
    kSnapshotAnsi = 0,  // the system's ANSI code page, no byte-order mark
    kSnapshotUtf8 = 1,
    kSnapshotUtf16LE = 2,
    kSnapshotUtf16BE = 3,
};

using AnsiDecoder = std::function<Str(const Bytes&)>;
using AnsiEncoder = std::function<Bytes(const Str&)>;

struct DecodedSnapshotFile {
    unsigned encoding = kSnapshotAnsi;
    Str text;
};

// Byte-order marks tested in the order UTF-8, UTF-16 LE, UTF-16 BE; the mark is skipped.
// Without one the bytes go through the ANSI decoder.
DecodedSnapshotFile DecodeSnapshotFile(const Bytes& bytes, const AnsiDecoder& ansi);

// The snapshot in its file: the encoding's byte-order mark, the text, no line break.
Bytes EncodeSnapshotFile(const Str& snapshot, unsigned encoding, const AnsiEncoder& ansi);

// The first line when it is exactly kSnapshotLength "0"/"1"; false for anything else.
bool ParseSnapshot(const Str& text, Str* snapshot);

}  // namespace korvane
