// The catalogue's rows: every option once, by the names other programs read them under, the
// read, apply and restore orders each holding every option once, and the values each option owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/catalogue.h"
#include "engine/original_values.h"
#include "machine.h"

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

TEST(CatalogueRows, ReadApplyAndRestoreOrdersHoldEveryOptionOnce) {
    for (const auto* order : {&kReadOrder, &kApplyOrder, &kRestoreOrder}) {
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

std::string Id(const Str& key, const Str& name) { return Narrow(AsciiUpper(key) + L"\\" + AsciiUpper(name)); }

// Giving one option back never touches another's values because no value is two options': every
// captured value is one option's or, like the page file's list, none's; a service's second value
// is its option's.
TEST(CatalogueRows, NoTwoOptionsShareAValueAndEveryCapturedValueHasOneOwner) {
    std::map<std::string, Option> owner;
    for (const OptionInfo& row : kCatalogue)
        for (const Place& p : PlacesOf(row.option)) {
            const auto [at, added] = owner.emplace(Id(p.key, p.name), row.option);
            EXPECT_TRUE(added) << Id(p.key, p.name) << ": " << row.property << " and " << Info(at->second).property;
            EXPECT_EQ(OwnerOf(p.key, p.name), row.option) << Id(p.key, p.name);
        }
    std::map<std::string, int> captured;
    for (const CaptureSpot& spot : CaptureList()) ++captured[Id(spot.key, spot.name)];
    for (const auto& [id, option] : owner) EXPECT_EQ(captured[id], 1) << id << " of " << Info(option).property;
    std::vector<std::string> ofNone;
    for (const auto& [id, count] : captured)
        if (!owner.count(id)) ofNone.push_back(id);
    EXPECT_EQ(ofNone, std::vector<std::string>{Id(keys::MemoryManagement, L"PagingFiles")});
    EXPECT_EQ(OwnerOf(keys::WSearch, Info(Option::Indexing).presentWith), Option::Indexing);
}

// Where the rows and hooks really write: everything an option's apply (either way) and the
// start-up write, and what their commands change, is that option's.
TEST(CatalogueRows, WhatEachOptionWritesIsItsOwn) {
    auto captured = [](Machine& w) {
        std::map<std::string, std::optional<RegValue>> out;
        for (const CaptureSpot& spot : CaptureList()) {
            const std::string key = "HKLM\\" + Narrow(spot.key), name = Narrow(spot.name);
            const RegValue* v = w.registry.Get(key, name);
            out[Id(spot.key, spot.name)] = v ? std::optional<RegValue>(*v) : std::nullopt;
        }
        return out;
    };
    auto ownerOfEntry = [](const std::string& e) {
        const size_t at = e.find("HKLM\\") + 5, end = std::min(e.find(" = "), e.size());
        const std::string place = e.substr(at, end - at);
        const size_t cut = place.rfind('\\');
        return OwnerOf(Utf8ToStr(place.substr(0, cut)), Utf8ToStr(place.substr(cut + 1)));
    };
    for (const OptionInfo& row : kCatalogue)
        for (bool on : {true, false}) {
            Machine w;
            w.registry.DeleteValue(kBoot, "Enable");  // created only by an apply that asks it on
            w.registry.SetString(kLayout, "LayoutFilePath", L"C:\\Windows\\Prefetch\\Layout.ini");
            w.processes.trimAnswer = B("DisableDeleteNotify = 1\r\n");
            Tuner& t = w.Started();
            t.Choose(row.option, !on);
            t.Choose(row.option, on);
            const auto before = captured(w);
            OptionSet only;
            only.Add(row.option);
            t.ApplyOptions(only);
            for (const std::string& e : w.Entries("reg "))
                EXPECT_EQ(ownerOfEntry(e), row.option) << row.property << " " << on << ": " << e;
            const auto after = captured(w);
            for (const auto& [id, value] : after) {
                const std::optional<RegValue>& was = before.at(id);
                const bool same = value.has_value() == was.has_value() &&
                                  (!value || (value->type == was->type && value->data == was->data));
                if (!same) {
                    const size_t cut = id.rfind('\\');
                    EXPECT_EQ(OwnerOf(Utf8ToStr(id.substr(0, cut)), Utf8ToStr(id.substr(cut + 1))), row.option)
                        << row.property << " " << on << ": " << id;
                }
            }
        }
    // The start-up: each default, and the Superfetch service made to agree, for its own option.
    Machine w;
    w.registry.SetDword(kPrefetch, "EnableSuperfetch", 0);
    for (const char* name : {"LargeSystemCache", "DisablePagingExecutive"}) w.registry.DeleteValue(kMM, name);
    w.registry.DeleteValue(kFs, "NtfsMemoryUsage");
    w.Start();
    ASSERT_FALSE(w.Entries("reg set").empty());
    for (const std::string& e : w.Entries("reg set")) EXPECT_TRUE(ownerOfEntry(e)) << e;
}

}  // namespace
}  // namespace korvane::test
