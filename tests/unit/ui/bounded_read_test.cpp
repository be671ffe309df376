// "Save" and "Color" are read within bounds.
#include <gtest/gtest.h>

#include "desktop.h"
#include "engine/snapshot_file.h"
#include "ui/colour_number.h"

namespace korvane::test {
namespace {

TEST(BoundedRead, ASaveLongerThanTheFormatHoldsIsDamaged) {
    const std::string valid = "11111111111111\r\n";
    struct Case {
        std::size_t length;
        bool damaged;
    };
    for (const Case& c : {Case{kSnapshotFileMaxBytes, false}, Case{kSnapshotFileMaxBytes + 1, true},
                          Case{3 * kSnapshotFileMaxBytes, true}}) {
        Desktop w;
        MainWindow& f = w.Opened();
        w.machine.files.Put(L"Save", valid + std::string(c.length - valid.size(), 'x'));
        w.machine.files.readLimits.clear();
        f.loadLink.onClick();
        EXPECT_EQ(w.machine.files.readLimits, std::vector<std::size_t>{kSnapshotFileMaxBytes + 1});
        EXPECT_EQ(w.windows->damagedSaveNotice.shown, c.damaged) << c.length;
        EXPECT_EQ(f.Box(Option::Superfetch).checked, !c.damaged) << c.length;
    }
}

TEST(BoundedRead, ColourIsReadUpToItsLimit) {
    Desktop w;
    w.machine.files.Put(L"Color", std::string(kColourFileReadLimit - 3, ' ') + "255");
    w.Open();
    ASSERT_EQ(w.machine.files.reads.size(), w.machine.files.readLimits.size());
    std::vector<std::size_t> colourReads;
    for (size_t i = 0; i < w.machine.files.reads.size(); ++i)
        if (w.machine.files.reads[i] == w.machine.files.Full(L"Color"))
            colourReads.push_back(w.machine.files.readLimits[i]);
    EXPECT_EQ(colourReads, std::vector<std::size_t>{kColourFileReadLimit});
    EXPECT_EQ(w.form().color, 255u);

    // Blanks all the way to the limit: the number beyond it is never read, and the rest is empty.
    Desktop far;
    far.machine.files.Put(L"Color", std::string(kColourFileReadLimit, ' ') + "255");
    far.Open();
    EXPECT_EQ(far.form().color, 0u);
}

}  // namespace
}  // namespace korvane::test
