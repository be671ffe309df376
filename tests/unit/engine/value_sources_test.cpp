// Who set each option's value in force: the note of what Korvane wrote, kept by every apply, read
// against the record of the original values and the value there now.
#include <gtest/gtest.h>

#include "engine/value_sources.h"
#include "keys.h"
#include "machine.h"

namespace korvane::test {
namespace {

ValueSource SourceOf(Tuner& t, Option o) {
    for (const OptionSource& s : t.Sources())
        if (s.option == o) return s.source;
    ADD_FAILURE() << "no source";
    return ValueSource::Changed;
}

const std::string kWritten = kOwn + "\\Written";

TEST(ValueSources, EveryApplyNotesWhatItLeftAtEachPlaceAndWhen) {
    Machine w;
    Tuner& t = w.Started();
    t.TickAll();
    ASSERT_TRUE(w.Apply());
    // The value each place now holds, commands' results included, as type and data.
    EXPECT_EQ(w.registry.Dword(kWritten, Narrow(Str(keys::FileSystem) + L"\\DisableDeleteNotification")), 0u);
    EXPECT_EQ(w.registry.Dword(kWritten, "SYSTEM\\CurrentControlSet\\Control\\Power\\HibernateEnabled"), 0u);
    EXPECT_EQ(w.registry.Dword(kWritten, Narrow(Str(keys::DefragSvc) + L"\\Start")), 4u);
    EXPECT_EQ(w.registry.String(kWritten, Narrow(Str(keys::BootOptimizeFunction) + L"\\Enable")), L"N");
    EXPECT_EQ(w.registry.String(kOwn + "\\WrittenAt", Narrow(Str(keys::PrefetchParameters) + L"\\EnableSuperfetch")),
              L"2026-12-16T09:00:00Z");
    // The page file was kept uncleared already: Korvane wrote what Windows had, which it says first.
    for (const OptionInfo& row : kCatalogue)
        EXPECT_EQ(SourceOf(t, row.option),
                  row.option == Option::ClearPageFile ? ValueSource::Windows : ValueSource::Korvane)
            << Narrow(row.caption);

    // Cleared again: most values are Windows' own again; a cleared page-file box writes its own.
    t.ClearAll();
    ASSERT_TRUE(w.Apply());
    EXPECT_EQ(SourceOf(t, Option::Superfetch), ValueSource::Windows);
    EXPECT_EQ(SourceOf(t, Option::ClearPageFile), ValueSource::Korvane);  // cleared writes 1, Windows had 0
}

TEST(ValueSources, AFailedApplyStillNotesWhatItWroteBefore) {
    Machine w;
    w.registry.refuseWrites = {kMM + "\\DisablePagingExecutive"};
    Tuner& t = w.Started();
    t.Choose(Option::SystemCache, true);
    t.Choose(Option::PagingExecutive, true);
    EXPECT_FALSE(w.Apply());
    EXPECT_EQ(SourceOf(t, Option::SystemCache), ValueSource::Korvane);
    EXPECT_EQ(SourceOf(t, Option::PagingExecutive), ValueSource::Windows);
}

// Without a record Korvane cannot say what Windows had: what it never wrote is Windows'.
TEST(ValueSources, WithoutARecordWhatKorvaneNeverWroteIsWindows) {
    Machine w;
    w.ForgetOriginalValues();
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    Tuner& t = w.Started();
    w.registry.DeleteValue(kOwn, "OriginalValues");
    EXPECT_EQ(SourceOf(t, Option::Superfetch), ValueSource::Windows);
    t.Choose(Option::Prefetcher, true);
    ASSERT_TRUE(w.Apply());
    EXPECT_EQ(SourceOf(t, Option::Prefetcher), ValueSource::Korvane);
    w.registry.SetDword(kPrefetch, "EnablePrefetcher", 2);
    EXPECT_EQ(SourceOf(t, Option::Prefetcher), ValueSource::Changed);
}

// A value Windows lacked, which the first start created with the value Windows uses without it,
// is still Windows' own; another value there later is not.
TEST(ValueSources, ADefaultTheFirstStartCreatedIsWindows) {
    Machine w;
    w.ForgetOriginalValues();
    w.registry.DeleteValue(kFs, "NtfsMemoryUsage");
    w.registry.DeleteValue(kFs, "NtfsDisable8dot3NameCreation");
    Tuner& t = w.Started();
    ASSERT_EQ(w.registry.Dword(kFs, "NtfsMemoryUsage"), 0u);
    EXPECT_EQ(SourceOf(t, Option::NtfsMemory), ValueSource::Windows);
    EXPECT_EQ(SourceOf(t, Option::ShortNames), ValueSource::Windows);
    w.registry.SetDword(kFs, "NtfsMemoryUsage", 1);
    EXPECT_EQ(SourceOf(t, Option::NtfsMemory), ValueSource::Changed);
    // Written by apply: Korvane's, and cleared again what Windows uses without it.
    t.Choose(Option::ShortNames, true);
    ASSERT_TRUE(w.Apply());
    EXPECT_EQ(SourceOf(t, Option::ShortNames), ValueSource::Korvane);
    t.Choose(Option::ShortNames, false);
    ASSERT_TRUE(w.Apply());
    EXPECT_EQ(SourceOf(t, Option::ShortNames), ValueSource::Windows);
}

}  // namespace
}  // namespace korvane::test
