// A stop asked from outside (the console program's Ctrl+C): honoured between two options, never
// inside one; the option begun is written whole and kept as Korvane's, nothing after it begins.
#include <gtest/gtest.h>

#include "recording_log.h"

namespace korvane::test {
namespace {

bool WrittenByKorvane(Tuner& t, Option o) {
    for (const OptionSource& s : t.Sources())
        if (s.option == o) return s.source == ValueSource::Korvane;
    return false;
}

// Every box ticked and applied, the stop pressed when a command containing `at` starts ("": before
// the apply); the changes made.
struct Outcome {
    std::vector<std::string> changes;
    bool stopped = false;
};
Outcome ApplyEverything(Machine& w, const std::string& at) {
    Tuner& t = w.Started();
    for (const OptionInfo& row : kCatalogue) t.Choose(row.option, true);
    const auto tool = w.processes.effect;
    w.processes.effect = [&w, tool, at](const std::string& entry) {
        tool(entry);
        if (!at.empty() && entry.find(at) != std::string::npos) w.system.stopRequested = true;
    };
    w.system.stopRequested = at.empty();
    Outcome r;
    try {
        t.Apply();
    } catch (const Stopped&) {
        r.stopped = true;
    }
    r.changes = w.Changes();
    return r;
}

TEST(Stop, TheOptionBegunIsWrittenWholeAndNoneAfterItBegins) {
    Machine whole;
    const std::vector<std::string> all = ApplyEverything(whole, "never").changes;
    struct Case {
        const char* at;     // the command during which the stop comes; "": before the apply
        const char* last;   // the last change then made: the option begun, finished
        Option lastOption;  // and its option, the last one Korvane wrote
    };
    const Case cases[] = {
        {"", nullptr, Option::Trim},
        // TRIM's own command: the first option.
        {"fsutil behavior set", "cmd /c fsutil behavior set disabledeletenotify 0", Option::Trim},
        // Superfetch's first step of three: its value and its service's start type still follow.
        {"sc stop SysMain", "cmd /c sc config SysMain start= disabled", Option::Superfetch},
    };
    for (const Case& c : cases) {
        Machine w;
        const Outcome r = ApplyEverything(w, c.at);
        EXPECT_TRUE(r.stopped) << c.at;
        const size_t end = c.last ? std::find(all.begin(), all.end(), c.last) - all.begin() + 1 : 0;
        ASSERT_LE(end, all.size()) << c.at;
        EXPECT_EQ(r.changes, std::vector<std::string>(all.begin(), all.begin() + end)) << c.at;
        // What was written is Korvane's, to the option begun; nothing after it (the options with
        // a command come first in the apply order too).
        bool before = c.last != nullptr;
        for (Option o : kApplyOrder) {
            EXPECT_EQ(WrittenByKorvane(w.tuner(), o), before) << c.at << " " << Info(o).property;
            if (o == c.lastOption) before = false;
        }
    }
}

// The way back stops between two options: the option begun is put back whole, also where its
// values stand in two keys (Superfetch's value and its service's start type), with its command;
// none other is begun, and a second run puts back only the rest.
TEST(Stop, TheWayBackStopsBetweenOptionsAndASecondRunFinishesIt) {
    Machine w;
    Tuner& t = w.Started();
    for (const OptionInfo& row : kCatalogue) t.Choose(row.option, true);
    ASSERT_TRUE(w.Apply());
    w.registry.afterWrite = [&](const std::string&) { w.system.stopRequested = true; };
    w.ClearJournal();
    EXPECT_THROW(t.RestoreOriginalValues(), Stopped);
    EXPECT_EQ(w.Changes(), (std::vector<std::string>{"reg set " + kPrefetch + "\\EnableSuperfetch = dword 3",
                                                     "reg set " + kSysMain + "\\Start = dword 2",
                                                     "cmd /c sc config SysMain start= auto"}));

    w.registry.afterWrite = nullptr;
    w.system.stopRequested = false;
    w.ClearJournal();
    EXPECT_EQ(t.RestoreOriginalValues(), Tuner::Restored::Changed);
    const std::vector<std::string> rest = w.Changes();
    EXPECT_FALSE(rest.empty());
    for (const std::string& e : rest)
        EXPECT_TRUE(e.find("Superfetch") == std::string::npos && e.find("SysMain") == std::string::npos) << e;
}

// A stop while the run waits for its commands ends the wait: no fresh reading, no command more.
TEST(Stop, AWaitEndedByAStopBeginsNothingAfterIt) {
    Machine w;
    w.files.Put(L"C:\\Deploy\\tuned.txt", "01100000000001");
    w.processes.hang = true;  // the commands have not ended
    w.processes.whileWaitingForAll = [&] { w.system.stopRequested = true; };
    RecordingLog log;
    const CommandLine apply{CommandLine::Mode::Apply, L"C:\\Deploy\\tuned.txt", L"", L""};
    EXPECT_THROW(RunSilentOn(w, apply, log), Stopped);
    EXPECT_EQ(w.registry.Dword(kPrefetch, "EnableSuperfetch"), 0u) << "written before the wait";
    EXPECT_EQ(w.Entries("query ").size(), 1u) << "the TRIM query of the first reading only";
    ASSERT_FALSE(w.journal.empty());
    EXPECT_EQ(w.journal.back(), "wait commands");
}

}  // namespace
}  // namespace korvane::test
