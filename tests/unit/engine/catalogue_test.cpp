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
