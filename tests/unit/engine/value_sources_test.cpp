// Who set each option's value in force: the note of what Korvane wrote, kept by every apply, read
// against the record of the original values and the value there now.
#include <gtest/gtest.h>

#include <functional>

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

// A damaged record says nothing of what Windows had: what Korvane never wrote is unknown, what it
// wrote is still its own or changed since.
TEST(ValueSources, WithADamagedRecordWhatKorvaneNeverWroteIsUnknown) {
    Machine w;
    Tuner& t = w.Started();
    t.Choose(Option::Prefetcher, true);
    OptionSet only;
    only.Add(Option::Prefetcher);
    t.ApplyOptions(only);
    w.registry.SetRaw(kOwn, "OriginalValues", kRegBinary, B("junk"));
    EXPECT_EQ(SourceOf(t, Option::Superfetch), ValueSource::Unknown);
    EXPECT_EQ(SourceOf(t, Option::Prefetcher), ValueSource::Korvane);
    w.registry.SetDword(kPrefetch, "EnablePrefetcher", 2);
    EXPECT_EQ(SourceOf(t, Option::Prefetcher), ValueSource::Changed);
}

// Only a time of the form an apply notes is when Korvane wrote it; anything else is kept aside.
TEST(ValueSources, OnlyTheNotedUtcFormIsWhenKorvaneWroteIt) {
    const std::string at = kOwn + "\\WrittenAt", place = Narrow(Str(keys::PrefetchParameters) + L"\\EnableSuperfetch");
    const struct {
        const char* what;
        std::function<void(Machine&)> note;
        const char* appliedAt;
        std::optional<std::string> bad;
    } cases[] = {
        {"as noted", [](Machine&) {}, "2026-12-16T09:00:00Z", std::nullopt},
        {"local form", [&](Machine& w) { w.registry.SetString(at, place, L"2026-12-16 09:00:00"); }, "",
         "2026-12-16 09:00:00"},
        {"no such day", [&](Machine& w) { w.registry.SetString(at, place, L"2026-02-30T09:00:00Z"); }, "",
         "2026-02-30T09:00:00Z"},
        {"not text", [&](Machine& w) { w.registry.SetDword(at, place, 1); }, "", ""},
    };
    for (const auto& c : cases) {
        Machine w;
        Tuner& t = w.Started();
        t.Choose(Option::Superfetch, true);
        ASSERT_TRUE(w.Apply());
        c.note(w);
        const OptionSource s = t.Sources()[static_cast<size_t>(Option::Superfetch)];
        EXPECT_EQ(s.source, ValueSource::Korvane) << c.what;
        EXPECT_EQ(Narrow(s.appliedAt), c.appliedAt) << c.what;
        EXPECT_EQ(s.badWrittenAt ? std::optional<std::string>(Narrow(*s.badWrittenAt)) : std::nullopt, c.bad) << c.what;
    }
}

// A restart is pending for what needs one and was written after Windows last started.
TEST(ValueSources, ARestartIsPendingForWhatNeedsOneAndWasWrittenSinceTheStart) {
    const CivilTime start{2026, 12, 16, 8, 0, 0};
    const struct {
        const char* what;
        OptionSource source;
        std::optional<CivilTime> lastStart;
        bool pending;
    } cases[] = {
        {"written since", {Option::Superfetch, ValueSource::Korvane, L"2026-12-16T08:00:01Z"}, start, true},
        {"changed by another since", {Option::Superfetch, ValueSource::Changed, L"2026-12-16T09:00:00Z"}, start, true},
        {"written at the start", {Option::Superfetch, ValueSource::Korvane, L"2026-12-16T08:00:00Z"}, start, false},
        {"written before", {Option::Superfetch, ValueSource::Korvane, L"2026-12-15T23:59:59Z"}, start, false},
        {"needs no restart", {Option::Hibernation, ValueSource::Korvane, L"2026-12-16T09:00:00Z"}, start, false},
        {"never written", {Option::Superfetch, ValueSource::Windows, L""}, start, false},
        {"start unknown", {Option::Superfetch, ValueSource::Korvane, L"2026-12-16T09:00:00Z"}, std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RestartPending({c.source}, c.lastStart).size(), c.pending ? 1u : 0u) << c.what;
}

}  // namespace
}  // namespace korvane::test
