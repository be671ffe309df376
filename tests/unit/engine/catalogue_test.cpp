// The catalogue's rows: every option once, by the names other programs read them under, and the
// read and apply orders each holding every option once.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/catalogue.h"

namespace korvane::test {
namespace {

TEST(CatalogueRows, EachOptionOnceInItsPlaceUnderItsPropertyName) {
    const char* const names[] = {"trim",
                                 "superfetchOff",
                                 "prefetcherOff",
                                 "kernelInMemory",
                                 "largeSystemCache",
                                 "ntfsMemoryUnlimited",
                                 "bootDefragOff",
                                 "layoutIniOff",
                                 "shortNamesOff",
                                 "indexingOff",
                                 "hibernationOff",
                                 "systemRestoreOff",
                                 "defragServiceOff",
                                 "pageFileClearingOff"};
    ASSERT_EQ(std::size(names), kCatalogue.size());
    for (size_t i = 0; i < kCatalogue.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(kCatalogue[i].option), i);
        EXPECT_STREQ(kCatalogue[i].property, names[i]);
    }
}

// Letter for letter: Windows ignores the case of a key's letters, but the restore script, the log
// and the registry editor show the text as written here.
TEST(CatalogueRows, EachRowsKeyAndValueAreSpelledExactly) {
    const wchar_t* const mm = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
    const wchar_t* const prefetch =
        L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters";
    const wchar_t* const fs = L"SYSTEM\\CurrentControlSet\\Control\\FileSystem";
    const struct {
        const wchar_t* key;
        const wchar_t* value;
    } rows[] = {
        {nullptr, nullptr},  // TRIM: fsutil
        {prefetch, L"EnableSuperfetch"},
        {prefetch, L"EnablePrefetcher"},
        {mm, L"DisablePagingExecutive"},
        {mm, L"LargeSystemCache"},
        {fs, L"NtfsMemoryUsage"},
        {L"SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction", L"Enable"},
        {L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OptimalLayout", L"EnableAutoLayout"},
        {fs, L"NtfsDisable8dot3NameCreation"},
        {L"SYSTEM\\CurrentControlSet\\services\\WSearch", L"Start"},
        {nullptr, nullptr},  // hibernation: powercfg
        {L"SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore", L"DisableSR"},
        {L"SYSTEM\\CurrentControlSet\\services\\defragsvc", L"Start"},
        {mm, L"ClearPageFileAtShutdown"},
    };
    ASSERT_EQ(std::size(rows), kCatalogue.size());
    for (size_t i = 0; i < kCatalogue.size(); ++i) {
        EXPECT_STREQ(kCatalogue[i].key, rows[i].key) << kCatalogue[i].property;
        EXPECT_STREQ(kCatalogue[i].value, rows[i].value) << kCatalogue[i].property;
    }
    EXPECT_STREQ(Info(Option::Indexing).presentWith, L"DelayedAutoStart");
}

TEST(CatalogueRows, ReadAndApplyOrdersHoldEveryOptionOnce) {
    for (const auto* order : {&kReadOrder, &kApplyOrder}) {
        std::array<Option, kOptionCount> sorted = *order;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(static_cast<size_t>(sorted[i]), i);
    }
}

// What the loops rely on: a registry row names its value, a command row has none, and a value
// apply may create names itself in the footer once it exists.
TEST(CatalogueRows, EachKindCarriesWhatItsLoopReads) {
    for (const OptionInfo& row : kCatalogue) {
        const bool command = row.kind == OptionKind::Command;
        EXPECT_EQ(row.key == nullptr, command) << row.property;
        EXPECT_EQ(row.type == ValueType::None, command) << row.property;
        EXPECT_TRUE(row.caption && row.hover.line1) << row.property;
        if (row.missing == WhenMissing::CreatedByApply) EXPECT_NE(row.hover.line3, nullptr) << row.property;
        if (command && row.hook == OptionHook::None) EXPECT_NE(row.tickedWithout, nullptr) << row.property;
    }
}

}  // namespace
}  // namespace korvane::test
