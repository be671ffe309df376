// The restart condition: which applied changes want Windows restarted.
#include <gtest/gtest.h>

#include "machine.h"

namespace korvane::test {
namespace {

struct Term {
    const char* what;
    std::function<void(Machine&)> arrange;  // before the start
    std::function<void(Tuner&)> change;     // what the user asks for
    bool restart;
};

void Flip(Tuner& t, Option o) { t.Choose(o, !t.plan().Ticked(o)); }

TEST(RestartCondition, EachTermNeedsChangesApplied) {
    using O = Option;
    auto flip = [](O o) { return [o](Tuner& t) { Flip(t, o); }; };
    auto missing = [](std::string key, std::string name) {
        return [key, name](Machine& m) { m.registry.DeleteValue(key, name); };
    };
    auto nothing = [](Machine&) {};
    const std::vector<Term> terms = {
        {"Superfetch", nothing, flip(O::Superfetch), true},
        {"Prefetcher", nothing, flip(O::Prefetcher), true},
        {"Trim", nothing, flip(O::Trim), true},
        {"PagingExecutive", nothing, flip(O::PagingExecutive), true},
        {"SystemCache", nothing, flip(O::SystemCache), true},
        {"BootDefrag present", nothing, flip(O::BootDefrag), true},
        {"BootDefrag absent", missing(kBoot, "Enable"),
         [](Tuner& t) {
             t.Choose(O::BootDefrag, true);
             t.Choose(O::BootDefrag, false);
         },
         false},
        {"LayoutIni present", nothing, flip(O::LayoutIni), true},
        {"LayoutIni absent", missing(kLayout, "EnableAutoLayout"),
         [](Tuner& t) {
             t.Choose(O::LayoutIni, true);
             t.Choose(O::LayoutIni, false);
         },
         false},
        {"ShortNames", nothing, flip(O::ShortNames), true},
        {"Indexing", nothing, flip(O::Indexing), true},
        {"NtfsMemory", nothing, flip(O::NtfsMemory), true},
        {"ClearPageFile", nothing, flip(O::ClearPageFile), true},
        {"page file", nothing, [](Tuner& t) { ASSERT_TRUE(t.RequestPageFileRemoval()); }, true},
        {"AHCI", [](Machine& m) { m.registry.SetString(kControllerClass + "\\0000", "InfSection", L"pciide_Inst"); },
         [](Tuner& t) { ASSERT_TRUE(t.RequestAhci()); }, true},
        {"Hibernation", nothing, flip(O::Hibernation), false},
        {"SystemRestore", nothing, flip(O::SystemRestore), false},
        {"DefragService", nothing, flip(O::DefragService), false},
        {"values present, nothing asked", nothing, [](Tuner&) {}, false},
    };
    for (const auto& term : terms) {
        for (bool applied : {false, true}) {
            Machine w;
            term.arrange(w);
            Tuner& t = w.Started();
            term.change(t);
            if (applied) ASSERT_TRUE(w.Apply());
            EXPECT_EQ(t.RestartWanted(), term.restart && applied) << term.what << ", applied " << applied;
        }
    }
}

// The flags are read at exit: a change after the last apply counts once some apply changed something.
TEST(RestartCondition, AChangeAfterTheLastApplyCounts) {
    Machine w;
    w.registry.DeleteValue(kLayout, "EnableAutoLayout");
    Tuner& t = w.Started();
    t.Choose(Option::LayoutIni, true);
    t.Choose(Option::LayoutIni, false);
    ASSERT_TRUE(w.Apply());
    EXPECT_TRUE(t.ChangesApplied());
    EXPECT_FALSE(t.RestartWanted());
    t.Choose(Option::ShortNames, true);
    EXPECT_TRUE(t.RestartWanted());
}

TEST(ExitSteps, StartSysMainWhenAnApplyLeftSuperfetchOn) {
    for (bool superfetchOff : {false, true}) {
        Machine w;
        w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
        Tuner& t = w.Started();
        t.Choose(Option::Superfetch, superfetchOff);
        ASSERT_TRUE(w.Apply());
        w.ClearJournal();
        EXPECT_TRUE(t.RunExitSteps());
        EXPECT_EQ(w.processes.Commands(),
                  superfetchOff ? std::vector<std::string>{} : std::vector<std::string>{"/c sc start SysMain"});
    }
}

// The last apply decides: cleared and applied, then ticked and applied again, the service stays off.
TEST(ExitSteps, TheLastApplyDecidesWhetherSysMainStarts) {
    Machine w;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    Tuner& t = w.Started();
    t.Choose(Option::Superfetch, false);
    ASSERT_TRUE(w.Apply());
    t.Choose(Option::Superfetch, true);
    ASSERT_TRUE(w.Apply());
    w.ClearJournal();
    EXPECT_TRUE(t.RunExitSteps());
    EXPECT_EQ(w.processes.Commands(), std::vector<std::string>{});
}

TEST(ExitSteps, NothingWithoutAnApply) {
    Machine w;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    Tuner& t = w.Started();
    t.Choose(Option::Superfetch, false);
    EXPECT_TRUE(t.RunExitSteps());
    EXPECT_TRUE(w.journal.empty());
    EXPECT_FALSE(t.RestartWanted());
}

TEST(Restart, WindowsIsRestartedByForce) {
    Machine w;
    w.Started().RestartWindows();
    EXPECT_EQ(w.system.exitWindowsCalls, std::vector<unsigned>{6});  // EWX_REBOOT | EWX_FORCE
}

}  // namespace
}  // namespace korvane::test
