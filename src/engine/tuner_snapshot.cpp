// The content of the file "Save", both ways: which options it keeps, and which it sets.
#include "engine/snapshot_file.h"
#include "engine/tuner.h"

namespace korvane {

namespace {
// Position p of the snapshot holds the option at catalogue index p - 1.
Option At(int position) { return static_cast<Option>(position - 1); }
}  // namespace

// Save writes what is known of each option, and the row's own character where nothing is: for an
// option this system cannot change, or whose value does not exist. Nothing while a change waits.
Str Tuner::Snapshot() const {
    Str snapshot;
    for (const OptionInfo& row : kCatalogue) {
        const bool known = !plan_.pendingChanges && state_.Writable(row.option);
        snapshot += !known ? row.savedUnknown : plan_.Ticked(row.option) ? L'1' : L'0';
    }
    return snapshot;
}

Str Tuner::TickedStates() const {
    Str states;
    for (const OptionInfo& row : kCatalogue) states += plan_.Ticked(row.option) ? L'1' : L'0';
    return states;
}

bool Tuner::SaveRefused() const {
    if (plan_.pendingChanges) return true;
    for (const OptionInfo& row : kCatalogue) {
        if (WaitsForApply(row)) return true;
        if (plan_.Ticked(row.option) && !InForce(row)) return true;
    }
    return false;
}

Bytes Tuner::SnapshotFileContent() const {
    FileApi& files = platform.files;
    const unsigned codePage = files.AnsiCodePage();
    return EncodeSnapshotFile(Snapshot(), saveEncoding_, [&](const Str& s) { return files.ToCodePage(codePage, s); });
}

std::optional<Str> Tuner::SnapshotIn(const Bytes& bytes) const {
    FileApi& files = platform.files;
    const unsigned codePage = files.AnsiCodePage();
    const DecodedSnapshotFile decoded =
        DecodeSnapshotFile(bytes, [&](const Bytes& b) { return files.FromCodePage(codePage, b); });
    Str snapshot;
    if (bytes.size() > kSnapshotFileMaxBytes || !ParseSnapshot(decoded.text, &snapshot)) return std::nullopt;
    return snapshot;
}

bool Tuner::LoadSnapshotFile(const Bytes& bytes) {
    FileApi& files = platform.files;
    const unsigned codePage = files.AnsiCodePage();
    const DecodedSnapshotFile decoded =
        DecodeSnapshotFile(bytes, [&](const Bytes& b) { return files.FromCodePage(codePage, b); });
    // Later saves keep the encoding of the file the user last loaded, damaged or not.
    saveEncoding_ = decoded.encoding;

    Str snapshot;
    if (bytes.size() > kSnapshotFileMaxBytes || !ParseSnapshot(decoded.text, &snapshot)) return false;
    // Asked on first, then off, each as the user would ask; TRIM found on stays on.
    for (int p = 1; p <= kSnapshotLength; ++p)
        if (snapshot[p - 1] == L'1' && !StaysOn(Info(At(p)))) Choose(At(p), true);
    for (int p = 1; p <= kSnapshotLength; ++p)
        if (snapshot[p - 1] == L'0' && !StaysOn(Info(At(p)))) Choose(At(p), false);
    return true;
}

std::vector<Tuner::Difference> Tuner::Compare(const Str& snapshot) const {
    std::vector<Difference> out;
    for (int p = 1; p <= kSnapshotLength && p <= static_cast<int>(snapshot.size()); ++p) {
        const Option o = At(p);
        if (!state_.Available(o)) continue;
        const bool wanted = snapshot[p - 1] == L'1';
        // Apply never turns such an option off: a file that leaves it off asks nothing of it.
        if (OnlyTurnedOn(Info(o)) && !wanted) continue;
        const bool found = InForce(Info(o));
        if (wanted != found) out.push_back({o, wanted, found});
    }
    return out;
}

}  // namespace korvane
