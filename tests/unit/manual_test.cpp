// The two manual-action links: the defragmenter and the Properties dialog of the Windows drive.
#include <gtest/gtest.h>

#include "fakes.h"

namespace korvane::test {
namespace {

TEST(ManualActions, DefragLinkStartsTheDefragmenterByFullPath) {
    World w;
    w.Start();
    w.ClearJournal();
    w.form().defragLink.onClick();
    EXPECT_EQ(w.journal, (Journal{"start C:\\Windows\\system32\\dfrgui.exe | \"C:\\Windows\\system32\\dfrgui.exe\""}));
    EXPECT_EQ(w.form().pendingChanges, 0);

    w.ClearJournal();
    w.system.systemDir = L"";
    w.form().defragLink.onClick();
    EXPECT_TRUE(w.journal.empty());
}

TEST(ManualActions, DrivePropertiesLinkOpensThePropertiesOfTheWindowsDrive) {
    World w;
    w.system.windowsDir = L"D:\\Windows";
    w.Start();
    w.ClearJournal();
    w.form().drivePropertiesLink.onClick();
    w.form().drivePropertiesLink.onClick();
    EXPECT_EQ(w.journal, (Journal{"properties D:\\", "properties D:\\"}));
    EXPECT_EQ(w.form().pendingChanges, 0);

    w.ClearJournal();
    w.system.windowsDir = L"";
    w.form().drivePropertiesLink.onClick();
    EXPECT_TRUE(w.journal.empty());
}

}  // namespace
}  // namespace korvane::test
