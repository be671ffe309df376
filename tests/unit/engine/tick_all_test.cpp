// Ctrl+A and Ctrl+Z on the engine: every option on or off, those this system cannot change left
// as they are, TRIM found on kept on, and each change marked as a click marks it.
#include <gtest/gtest.h>

#include "machine.h"

namespace korvane::test {
namespace {

std::string Ticked(const Tuner& t) { return Narrow(t.TickedStates()); }

// As if nothing had been asked since start: what the user clicks from here is marked.
void Unmark(Tuner& t, const char* positions) {
    for (int p = 1; p <= kOptionCount; ++p) t.Choose(static_cast<Option>(p - 1), positions[p - 1] == '1');
    t.ChangesConfirmed();
}

TEST(TickAll, EveryOptionOnThenOffWhereTheSystemAllows) {
    Machine w;
    Tuner& t = w.Started();
    Unmark(t, "00000000000000");
    t.TickAll();
    EXPECT_EQ(Ticked(t), "11111111111111");
    t.ClearAll();
    EXPECT_EQ(Ticked(t), "00000000000000");
}

TEST(TickAll, OptionsThisSystemCannotChangeKeepTheirState) {
    Machine w;
    // system protection, indexing, the defragmentation service and page-file clearing unavailable
    w.registry.SetString(kCurrentVersion, "InstallationType", L"Server");
    w.registry.DeleteValue(kWSearch, "DelayedAutoStart");
    w.registry.DeleteValue(kDefrag, "Start");
    w.registry.SetMulti(kMM, "PagingFiles", {L""});
    Tuner& t = w.Started();
    Unmark(t, "00000000000000");
    ASSERT_EQ(Ticked(t), "00000000010111");
    t.TickAll();
    EXPECT_EQ(Ticked(t), "11111111111111");
    t.ClearAll();
    EXPECT_EQ(Ticked(t), "00000000010111");
}

TEST(ClearAll, LeavesTrimOnOnlyWhileItWasFoundOn) {
    for (bool trimOn : {true, false}) {
        Machine w;
        if (trimOn) w.processes.trimAnswer = B("DisableDeleteNotify = 0\r\n");
        Tuner& t = w.Started();
        t.TickAll();
        t.ClearAll();
        EXPECT_EQ(t.plan().Ticked(Option::Trim), trimOn);
    }
}

TEST(TickAll, MarksWhatChangesAndOnlyThat) {
    Machine w;
    Tuner& t = w.Started();
    Unmark(t, "00000000000001");
    t.TickAll();
    EXPECT_TRUE(t.plan().needsRestart.Has(Option::Superfetch));
    EXPECT_TRUE(t.plan().needsRestart.Has(Option::NtfsMemory));
    EXPECT_FALSE(t.plan().needsRestart.Has(Option::ClearPageFile));  // it was on already
    EXPECT_TRUE(t.plan().pendingChanges);

    Unmark(t, "11111111111111");
    const OptionSet before = t.plan().needsRestart;
    t.TickAll();  // all on: nothing changes, nothing more is marked
    EXPECT_FALSE(t.plan().pendingChanges);
    for (const OptionInfo& row : kCatalogue) EXPECT_EQ(t.plan().needsRestart.Has(row.option), before.Has(row.option));

    t.ClearAll();  // every option that changes on the way is marked, page-file clearing too
    EXPECT_TRUE(t.plan().needsRestart.Has(Option::ClearPageFile));
    EXPECT_TRUE(t.plan().needsRestart.Has(Option::Indexing));
    EXPECT_TRUE(t.plan().pendingChanges);
    EXPECT_TRUE(w.journal.empty());
}

}  // namespace
}  // namespace korvane::test
