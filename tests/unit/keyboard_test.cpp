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

void SetBoxes(TForm1& f, const char* boxes) {
    for (int n = 1; n <= 14; ++n) f.Box(n).checked = boxes[n - 1] == '1';
}
std::string Boxes(TForm1& f) {
    std::string s;
    for (int n = 1; n <= 14; ++n) s += f.Box(n).checked ? '1' : '0';
    return s;
}
void ClearMarks(TForm1& f) {
    f.SuperfetchTouched = f.PrefetcherTouched = f.PagingExecutiveTouched = f.SystemCacheTouched = 0;
    f.NtfsMemoryTouched = f.BootDefragTouched = f.LayoutIniTouched = f.ShortNamesTouched = 0;
    f.IndexingTouched = f.ClearPageFileTouched = 0;
    f.PendingChanges = 0;
}
int Marks(TForm1& f) {
    return f.SuperfetchTouched + f.PrefetcherTouched + f.PagingExecutiveTouched + f.SystemCacheTouched +
           f.NtfsMemoryTouched + f.BootDefragTouched + f.LayoutIniTouched + f.ShortNamesTouched + f.IndexingTouched +
           f.ClearPageFileTouched + f.PendingChanges;
}

TEST(KeyDown, F1OpensTheHelpFileFromEveryFocusHolder) {
    World w;
    w.Start();
    TForm1& f = w.form();
    w.ClearJournal();
    f.onKeyDown(112);
    f.CheckBox7.onKeyDown(112);
    f.Button2.onKeyDown(112);
    f.onKeyDown(113);
    f.CheckBox7.onKeyDown(65);
    const std::string open =
        "desktop shell (none) verb=open file=C:\\Users\\me\\Downloads\\Korvane.chm params= dir=C:\\Windows\\system32 show=1";
    EXPECT_EQ(w.Entries("desktop shell"), std::vector<std::string>(3, open));
    EXPECT_EQ(w.Entries("start").size(), 3u);
}

TEST(KeyPress, CtrlAAndCtrlZFollowTheirRulesInOrder) {
    World w;
    w.Start();
    TForm1& f = w.form();
    SetBoxes(f, "00000000000000");
    CheckedOrder order;
    f.sink = &order;
    f.CheckBox2.onKeyPress(kCtrlA);
    EXPECT_EQ(order.boxes, (std::vector<std::string>{"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox7",
                                                     "CheckBox8", "CheckBox9", "CheckBox10", "CheckBox11",
                                                     "CheckBox13", "CheckBox6", "CheckBox12", "CheckBox5",
                                                     "CheckBox14"}));
    order.boxes.clear();
    f.Button1.onKeyPress(kCtrlZ);
    EXPECT_EQ(order.boxes, (std::vector<std::string>{"CheckBox1", "CheckBox2", "CheckBox4", "CheckBox7", "CheckBox8",
                                                     "CheckBox9", "CheckBox10", "CheckBox11", "CheckBox13",
                                                     "CheckBox6", "CheckBox12", "CheckBox3", "CheckBox5",
                                                     "CheckBox14"}));
    EXPECT_EQ(Boxes(f), "00000000000000");
}

TEST(KeyPress, DisabledOptionalBoxesKeepTheirStateOthersDoNot) {
    World w;
    w.Start();
    TForm1& f = w.form();
    SetBoxes(f, "00001000000001");  // 5 and 14 ticked
    for (int n : {5, 6, 12, 14, 10, 1}) f.Box(n).enabled = false;
    f.onKeyPress(kCtrlA);
    EXPECT_EQ(Boxes(f), "11111011111011");  // 6 and 12 stay clear; 1 and 10 ticked though disabled
    f.onKeyPress(kCtrlZ);
    EXPECT_EQ(Boxes(f), "00001000000001");  // 5, 14 stay ticked
}

TEST(KeyPress, TrimBoxIsClearedByCtrlZOnlyWhileTrimWasOff) {
    World w;
    w.Start();
    TForm1& f = w.form();
    f.TrimWasOn = 1;
    f.CheckBox1.onKeyPress(kCtrlA);
    f.CheckBox1.onKeyPress(kCtrlZ);
    EXPECT_TRUE(f.CheckBox3.checked);
    f.TrimWasOn = 0;
    f.CheckBox1.onKeyPress(kCtrlZ);
    EXPECT_FALSE(f.CheckBox3.checked);
}

TEST(KeyPress, ChangesMarkLikeClicksAndOnlyRealChanges) {
    World w;
    w.Start();
    TForm1& f = w.form();
    SetBoxes(f, "00000000000001");
    ClearMarks(f);
    f.onKeyPress(kCtrlA);
    EXPECT_EQ(f.SuperfetchTouched, 1);
    EXPECT_EQ(f.NtfsMemoryTouched, 1);
    EXPECT_EQ(f.ClearPageFileTouched, 0);  // CheckBox14 was ticked already
    EXPECT_EQ(f.PendingChanges, 1);

    ClearMarks(f);
    f.onKeyPress(kCtrlA);  // all ticked: nothing changes, nothing is marked
    EXPECT_EQ(Marks(f), 0);

    f.onKeyPress(kCtrlZ);  // every box that changes on the way is marked, CheckBox14 too
    EXPECT_EQ(f.ClearPageFileTouched, 1);
    EXPECT_EQ(f.IndexingTouched, 1);
    EXPECT_EQ(f.PendingChanges, 1);
}

TEST(KeyPress, SpaceOnTheTrimBoxKeepsItTickedWhileTrimWasOn) {
    World w;
    w.Start();
    TForm1& f = w.form();
    f.TrimWasOn = 1;
    f.CheckBox3.checked = true;
    f.CheckBox3.onKeyPress(kSpace);
    EXPECT_FALSE(f.CheckBox3.checked);
    f.CheckBox3.Toggle();  // the box's own toggle when Space is released
    EXPECT_TRUE(f.CheckBox3.checked);

    f.TrimWasOn = 0;
    f.CheckBox3.onKeyPress(kSpace);
    EXPECT_TRUE(f.CheckBox3.checked);  // Space then toggles it like any box

    f.TrimWasOn = 1;
    f.CheckBox1.checked = true;
    f.CheckBox1.onKeyPress(kSpace);  // the Space rule is the TRIM box's alone
    f.onKeyPress(kSpace);
    EXPECT_TRUE(f.CheckBox3.checked);
    EXPECT_TRUE(f.CheckBox1.checked);
}

}  // namespace
}  // namespace korvane::test
