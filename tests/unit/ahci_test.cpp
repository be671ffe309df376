// AHCI enablement: detection over the controller class, the request, and the apply step per version.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "fakes.h"

namespace korvane::test {
namespace {

const std::string kClass = "HKLM\\SYSTEM\\ControlSet001\\Control\\Class\\{4D36E96A-E325-11CE-BFC1-08002BE10318}";
const std::string kMsahci = "HKLM\\SYSTEM\\CurrentControlSet\\services\\msahci";
const std::string kStorahci = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\storahci";

// Subkeys in the order the registry lists them; null section: no InfSection value.
using Subkeys = std::vector<std::pair<std::string, const wchar_t*>>;

void MakeClass(World& w, const Subkeys& subkeys) {
    w.registry.DeleteKey(kClass);
    w.registry.CreateKey(kClass);
    for (const auto& [name, section] : subkeys) {
        if (section)
            w.registry.SetString(kClass + "\\" + name, "InfSection", section);
        else
            w.registry.CreateKey(kClass + "\\" + name);
    }
}

MainWindow& Started(World& w) {
    w.Start();
    EXPECT_FALSE(w.form().Terminated());
    w.ClearJournal();
    return w.form();
}

struct DetectCase {
    const char* what;
    Subkeys subkeys;
    AhciState state;
};

TEST(AhciDetection, StandardIdeSectionsOnlyOfferTheAction) {
    const std::vector<DetectCase> cases = {
        {"two IDE entries and Properties",
         {{"0000", L"atapi_Inst"}, {"0001", L"pciide_Inst"}, {"Properties", nullptr}},
         AhciState::Offered},
        {"msahci entry",
         {{"0000", L"atapi_Inst"}, {"0001", L"msahci_Inst"}, {"Properties", nullptr}},
         AhciState::AlreadyInUse},
        {"upper-case section", {{"0000", L"ATAPI_INST"}}, AhciState::AlreadyInUse},
        {"entry without InfSection is passed over", {{"0000", nullptr}, {"0001", L"pciide_inst"}}, AhciState::Offered},
        {"only Configuration and Properties",
         {{"Configuration", nullptr}, {"Properties", nullptr}},
         AhciState::NotOffered},
        {"Properties first overrides a foreign section",
         {{"Properties", nullptr}, {"0000", L"iaStor_Inst"}},
         AhciState::NotOffered},
        {"no subkeys", {}, AhciState::NotOffered},
    };
    for (const auto& c : cases) {
        World w;
        MakeClass(w, c.subkeys);
        MainWindow& f = Started(w);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.ahci, c.state);
        EXPECT_EQ(f.enableAhciLink.enabled, c.state == AhciState::Offered);
        EXPECT_EQ(f.controllerKeyNames.lines.size(), c.subkeys.size());
        EXPECT_TRUE(w.ui.messages.empty());
    }
}

TEST(AhciDetection, EachOfTheTenSectionsIsStandard) {
    for (const wchar_t* s : {L"atapi_Inst", L"atapi_Inst_Server", L"pciide_Inst", L"atapi_inst", L"atapi_inst_server",
                             L"pciide_inst", L"Atapi_Inst", L"Atapi_Inst_Server", L"Pciide_Inst", L"PciIde_Inst"}) {
        World w;
        MakeClass(w, {{"0000", s}});
        EXPECT_EQ(Started(w).ahci, AhciState::Offered) << Narrow(s);
    }
    for (const wchar_t* s : {L"PCIIDE_INST", L"pciide_Inst ", L"atapi", L""}) {
        World w;
        MakeClass(w, {{"0000", s}});
        EXPECT_EQ(Started(w).ahci, AhciState::AlreadyInUse) << Narrow(s);
    }
}

TEST(AhciDetection, ClassKeyMissingOrClosedIsNoError) {
    for (bool refuse : {false, true}) {
        World w;
        if (refuse)
            w.registry.refuseOpens = {kClass};
        else
            w.registry.DeleteKey(kClass);
        MainWindow& f = Started(w);
        EXPECT_EQ(f.ahci, AhciState::NotOffered) << refuse;
        EXPECT_FALSE(f.enableAhciLink.enabled) << refuse;
        EXPECT_TRUE(w.ui.messages.empty()) << refuse;
        if (!refuse) EXPECT_FALSE(w.registry.HasKey(kClass)) << "the class key is never created";
    }
}

TEST(AhciDetection, SectionOfWrongTypeEndsTheStart) {
    World w;
    MakeClass(w, {{"0000", L"atapi_Inst"}});
    w.registry.SetDword(kClass + "\\0000", "InfSection", 1);
    w.Start();
    EXPECT_EQ(w.ui.messages,
              std::vector<std::string>{"Korvane|Invalid data type for 'InfSection'. Программа будет закрыта."});
    EXPECT_TRUE(w.form().Terminated());
}

TEST(AhciRequest, DisablesTheLinkAndWritesNothing) {
    World w;
    MakeClass(w, {{"0000", L"atapi_Inst"}});
    MainWindow& f = Started(w);
    f.hoverMarker.SetVisible(true);
    f.enableAhciLink.onClick();
    EXPECT_FALSE(f.enableAhciLink.enabled);
    EXPECT_FALSE(f.hoverMarker.visible);
    EXPECT_EQ(f.ahciRequested, 1);
    EXPECT_EQ(f.pendingChanges, 1);
    f.exitButton.Click();  // exit without apply
    EXPECT_TRUE(w.Entries("reg ").empty());
    EXPECT_TRUE(f.Terminated());
    EXPECT_FALSE(w.program->restartPrompt.shown);
}

struct VersionCase {
    const wchar_t* version;
    std::vector<std::string> writes;
};

TEST(AhciApply, WritesTheDriverOfTheRunningVersionOnce) {
    const std::vector<VersionCase> cases = {
        {L"6.1", {"reg create " + kMsahci, "reg set " + kMsahci + "\\Start = dword 0"}},
        {L"6.2",
         {"reg create " + kStorahci, "reg set " + kStorahci + "\\ErrorControl = dword 0",
          "reg create " + kStorahci + "\\StartOverride", "reg set " + kStorahci + "\\StartOverride\\0 = dword 0"}},
        {L"6.3",
         {"reg create " + kStorahci, "reg set " + kStorahci + "\\ErrorControl = dword 0",
          "reg create " + kStorahci + "\\StartOverride", "reg set " + kStorahci + "\\StartOverride\\0 = dword 0"}},
    };
    for (const auto& c : cases) {
        World w;
        w.registry.SetString("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", c.version);
        MakeClass(w, {{"0000", L"atapi_Inst"}});
        MainWindow& f = Started(w);
        f.enableAhciLink.onClick();
        f.applyButton.Click();
        SCOPED_TRACE(Narrow(c.version));
        std::vector<std::string> driver;
        for (const auto& e : w.journal)
            if (e.find("ahci") != std::string::npos) driver.push_back(e);
        EXPECT_EQ(driver, c.writes);
        // between the hibernation command and the first option write
        auto at = std::find(w.journal.begin(), w.journal.end(), c.writes.back());
        ASSERT_NE(at, w.journal.end());
        EXPECT_EQ(*std::prev(at, static_cast<long>(c.writes.size())), "cmd /c powercfg /h on");
        EXPECT_EQ(std::next(at)->find("reg set HKLM\\SYSTEM\\CurrentControlSet\\services\\WSearch\\Start"), 0u);
        EXPECT_EQ(f.ahci, AhciState::NotOffered);
        EXPECT_EQ(f.changesApplied, 1);
        EXPECT_TRUE(w.program->appliedNotice.shown);

        w.program->appliedNotice.okButton.Click();
        w.ClearJournal();
        f.applyButton.Click();
        for (const auto& e : w.journal) EXPECT_EQ(e.find("ahci"), std::string::npos) << e;
        f.exitButton.Click();
        EXPECT_TRUE(w.program->restartPrompt.shown);
    }
}

TEST(AhciApply, ExistingStartOverrideKeyIsWrittenWithoutCreation) {
    World w;
    MakeClass(w, {{"0000", L"atapi_Inst"}});
    w.registry.SetDword(kStorahci + "\\StartOverride", "0", 3);
    MainWindow& f = Started(w);
    f.enableAhciLink.onClick();
    f.applyButton.Click();
    EXPECT_EQ(w.registry.Dword(kStorahci + "\\StartOverride", "0"), 0u);
    EXPECT_TRUE(w.Entries("reg create").empty());
    EXPECT_FALSE(w.registry.HasKey(kMsahci));
}

TEST(AhciApply, RefusedWriteEndsThroughTheGuard) {
    World w;
    MakeClass(w, {{"0000", L"atapi_Inst"}});
    w.registry.refuseWrites = {kStorahci + "\\ErrorControl"};
    MainWindow& f = Started(w);
    f.enableAhciLink.onClick();
    f.applyButton.Click();
    EXPECT_EQ(w.ui.messages,
              std::vector<std::string>{"Korvane|Failed to set data for 'ErrorControl'. Программа будет закрыта."});
    EXPECT_TRUE(w.Entries("reg set").empty());
    EXPECT_FALSE(w.program->appliedNotice.shown);
    EXPECT_EQ(w.registry.openKeys(), 0);
}

}  // namespace
}  // namespace korvane::test
