// F1, Ctrl+A, Ctrl+Z and the Space rule of the TRIM box.
#include <gtest/gtest.h>

#include "fakes.h"

namespace korvane::test {
namespace {

constexpr wchar_t kCtrlA = 1, kCtrlZ = 26, kSpace = 32;

// Records the order in which boxes change.
struct CheckedOrder : ViewSink {
    std::vector<std::string> boxes;
    void ControlChanged(Control& c, Prop what) override {
        if (what == Prop::Checked) boxes.push_back(c.name);
    }
    void FormChanged(Form&, FormProp) override {}
};

void SetBoxes(MainWindow& f, const char* boxes) {
    for (int n = 1; n <= 14; ++n) BoxNamed(f, n).checked = boxes[n - 1] == '1';
}
std::string Boxes(MainWindow& f) {
    std::string s;
    for (int n = 1; n <= 14; ++n) s += BoxNamed(f, n).checked ? '1' : '0';
    return s;
}
void ClearMarks(MainWindow& f) {
    f.touched.Clear();
    f.pendingChanges = false;
}
bool Marked(MainWindow& f) { return f.touched.Any() || f.pendingChanges; }

TEST(KeyDown, F1OpensTheHelpFileFromEveryFocusHolder) {
    World w;
    w.Start();
    MainWindow& f = w.form();
    w.ClearJournal();
    f.onKeyDown(112);
    f.Box(Option::SystemCache).onKeyDown(112);
    f.exitButton.onKeyDown(112);
    f.onKeyDown(113);
    f.Box(Option::SystemCache).onKeyDown(65);
    const std::string open =
        "desktop shell (none) verb=open file=C:\\Users\\me\\Downloads\\Korvane.chm params= dir=C:\\Windows\\system32 "
        "show=1";
    EXPECT_EQ(w.Entries("desktop shell"), std::vector<std::string>(3, open));
    EXPECT_EQ(w.Entries("start").size(), 3u);
}

TEST(KeyPress, CtrlAAndCtrlZFollowTheirRulesInOrder) {
    World w;
    w.Start();
    MainWindow& f = w.form();
    SetBoxes(f, "00000000000000");
    CheckedOrder order;
    f.sink = &order;
    f.Box(Option::Prefetcher).onKeyPress(kCtrlA);
    EXPECT_EQ(order.boxes, (std::vector<std::string>{"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox7",
                                                     "CheckBox8", "CheckBox9", "CheckBox10", "CheckBox11", "CheckBox13",
                                                     "CheckBox6", "CheckBox12", "CheckBox5", "CheckBox14"}));
    order.boxes.clear();
    f.applyButton.onKeyPress(kCtrlZ);
    EXPECT_EQ(order.boxes, (std::vector<std::string>{"CheckBox1", "CheckBox2", "CheckBox4", "CheckBox7", "CheckBox8",
                                                     "CheckBox9", "CheckBox10", "CheckBox11", "CheckBox13", "CheckBox6",
                                                     "CheckBox12", "CheckBox3", "CheckBox5", "CheckBox14"}));
    EXPECT_EQ(Boxes(f), "00000000000000");
}

TEST(KeyPress, DisabledOptionalBoxesKeepTheirStateOthersDoNot) {
    World w;
    w.Start();
    MainWindow& f = w.form();
    SetBoxes(f, "00001000000001");  // 5 and 14 ticked
    // System protection, indexing, the defragmentation service and page-file clearing unavailable;
    // Superfetch and hibernation only greyed out.
    f.isServer = true;
    f.indexingServicePresent = false;
    f.defragServicePresent = false;
    f.pageFile = PageFileState::Absent;
    for (int n : {5, 6, 12, 14, 10, 1}) BoxNamed(f, n).enabled = false;
    f.onKeyPress(kCtrlA);
    EXPECT_EQ(Boxes(f),
              "11111011111011");  // 6 and 12 stay clear; 1 and 10 ticked though disabled
    f.onKeyPress(kCtrlZ);
    EXPECT_EQ(Boxes(f), "00001000000001");  // 5, 14 stay ticked
}

TEST(KeyPress, TrimBoxIsClearedByCtrlZOnlyWhileTrimWasOff) {
    World w;
    w.Start();
    MainWindow& f = w.form();
    f.trimWasOn = true;
    f.Box(Option::Superfetch).onKeyPress(kCtrlA);
    f.Box(Option::Superfetch).onKeyPress(kCtrlZ);
    EXPECT_TRUE(f.Box(Option::Trim).checked);
    f.trimWasOn = false;
    f.Box(Option::Superfetch).onKeyPress(kCtrlZ);
    EXPECT_FALSE(f.Box(Option::Trim).checked);
}

TEST(KeyPress, ChangesMarkLikeClicksAndOnlyRealChanges) {
    World w;
    w.Start();
    MainWindow& f = w.form();
    SetBoxes(f, "00000000000001");
    ClearMarks(f);
    f.onKeyPress(kCtrlA);
    EXPECT_TRUE(f.touched.Has(Option::Superfetch));
    EXPECT_TRUE(f.touched.Has(Option::NtfsMemory));
    EXPECT_FALSE(f.touched.Has(Option::ClearPageFile));  // it was ticked already
    EXPECT_EQ(f.pendingChanges, 1);

    ClearMarks(f);
    f.onKeyPress(kCtrlA);  // all ticked: nothing changes, nothing is marked
    EXPECT_FALSE(Marked(f));

    f.onKeyPress(kCtrlZ);  // every box that changes on the way is marked, page-file clearing too
    EXPECT_TRUE(f.touched.Has(Option::ClearPageFile));
    EXPECT_TRUE(f.touched.Has(Option::Indexing));
    EXPECT_EQ(f.pendingChanges, 1);
}

TEST(KeyPress, SpaceOnTheTrimBoxKeepsItTickedWhileTrimWasOn) {
    World w;
    w.Start();
    MainWindow& f = w.form();
    f.trimWasOn = true;
    f.Box(Option::Trim).checked = true;
    f.Box(Option::Trim).onKeyPress(kSpace);
    EXPECT_FALSE(f.Box(Option::Trim).checked);
    f.Box(Option::Trim).Toggle();  // the box's own toggle when Space is released
    EXPECT_TRUE(f.Box(Option::Trim).checked);

    f.trimWasOn = false;
    f.Box(Option::Trim).onKeyPress(kSpace);
    EXPECT_TRUE(f.Box(Option::Trim).checked);  // Space then toggles it like any box

    f.trimWasOn = true;
    f.Box(Option::Superfetch).checked = true;
    f.Box(Option::Superfetch).onKeyPress(kSpace);  // the Space rule is the TRIM box's alone
    f.onKeyPress(kSpace);
    EXPECT_TRUE(f.Box(Option::Trim).checked);
    EXPECT_TRUE(f.Box(Option::Superfetch).checked);
}

}  // namespace
}  // namespace korvane::test
