// Ending a started program's descendants by parent ids: never a process that only holds an id
// the snapshot listed for another.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "safety/process_tree.h"

namespace korvane::test {
namespace {

// The processes alive when the walk opens them: id -> creation time.
struct FakeTree : ProcessTreeSteps {
    std::map<std::uint32_t, std::uint64_t> alive;
    std::vector<std::string> calls;
    bool Open(std::uint32_t pid, Handle* process, std::uint64_t* created) override {
        calls.push_back("open " + std::to_string(pid));
        auto it = alive.find(pid);
        if (it == alive.end()) return false;
        *process = pid;
        *created = it->second;
        return true;
    }
    void Terminate(Handle process) override { calls.push_back("end " + std::to_string(process)); }
    void Close(Handle process) override { calls.push_back("close " + std::to_string(process)); }
};

constexpr std::uint32_t kRoot = 100;
constexpr std::uint64_t kRootCreated = 1000, kSnapshot = 5000;

TEST(EndDescendants, ChildrenAndGrandchildrenButNothingElse) {
    FakeTree t;
    t.alive = {{200, 1100}, {300, 1200}, {400, 900}, {500, 1300}};
    // 200 and its child 300 are ours; 400 is another program's; 500's parent is 400.
    const std::vector<ProcessRecord> snapshot = {{200, kRoot}, {400, 1}, {300, 200}, {500, 400}};
    EXPECT_EQ(EndDescendants(t, kRoot, kRootCreated, kSnapshot, snapshot), (std::vector<std::uint32_t>{200, 300}));
    EXPECT_EQ(t.calls,
              (std::vector<std::string>{"open 200", "end 200", "close 200", "open 300", "end 300", "close 300"}));
}

// An id the snapshot lists, opened later: a different process may hold it by then.
TEST(EndDescendants, AnIdHeldByAnotherProcessIsNeverEnded) {
    struct Case {
        const char* what;
        std::uint64_t createdOfWhatIsOpened;
        bool ended;
    };
    for (const Case& c : {
             Case{"the child itself", 1100, true},
             Case{"created at the snapshot's time", kSnapshot, true},
             Case{"reused after the snapshot by a younger process", kSnapshot + 1, false},
             Case{"reused before the snapshot: older than its listed parent", kRootCreated - 1, false},
         }) {
        SCOPED_TRACE(c.what);
        FakeTree t;
        t.alive = {{200, c.createdOfWhatIsOpened}, {300, std::min(kSnapshot, c.createdOfWhatIsOpened + 1)}};
        const auto ended = EndDescendants(t, kRoot, kRootCreated, kSnapshot, {{200, kRoot}, {300, 200}});
        // Nothing is reached through a process that was not ours either.
        const std::vector<std::uint32_t> ours = {200, 300};
        EXPECT_EQ(ended, c.ended ? ours : std::vector<std::uint32_t>());
        EXPECT_EQ(t.calls.back(), c.ended ? "close 300" : "close 200");  // every handle opened is closed
    }
}

TEST(EndDescendants, EndedOnesAndCyclesOfReusedIdsStop) {
    FakeTree t;
    t.alive = {{200, 1100}, {300, 1200}};
    // 300 lists 200 as its parent and 200 lists 300 (an id reused): each is ended once. A child already
    // gone cannot be opened and is passed over.
    const std::vector<ProcessRecord> snapshot = {{200, kRoot}, {300, 200}, {200, 300}, {600, 200}, {kRoot, 300}};
    EXPECT_EQ(EndDescendants(t, kRoot, kRootCreated, kSnapshot, snapshot), (std::vector<std::uint32_t>{200, 300}));
    EXPECT_EQ(std::count(t.calls.begin(), t.calls.end(), "open 600"), 1);
    EXPECT_EQ(std::count(t.calls.begin(), t.calls.end(), "open 100"), 0);
}

// The registry editors a snapshot listed: one that ended meanwhile may have left its id to another.
TEST(EndListed, OnlyWhatHeldTheIdAtTheSnapshot) {
    struct Case {
        const char* what;
        bool alive;
        std::uint64_t created;
        bool ended;
    };
    for (const Case& c :
         {Case{"the listed process", true, kSnapshot - 1, true},
          Case{"created at the snapshot's time", true, kSnapshot, true},
          Case{"the id reused after the snapshot", true, kSnapshot + 1, false}, Case{"gone", false, 0, false}}) {
        SCOPED_TRACE(c.what);
        FakeTree t;
        if (c.alive) t.alive = {{700, c.created}};
        EXPECT_EQ(EndListed(t, 700, kSnapshot), c.ended);
        std::vector<std::string> calls = {"open 700"};
        if (c.ended) calls.push_back("end 700");
        if (c.alive) calls.push_back("close 700");
        EXPECT_EQ(t.calls, calls);
    }
}

}  // namespace
}  // namespace korvane::test
