// The system drive's facts in their own dialog (system menu, Ctrl+D), and the question Apply asks
// first on a hard disk or about AHCI on NVMe.
#include <gtest/gtest.h>

#include "desktop.h"

namespace korvane::test {
namespace {

constexpr wchar_t kCtrlA = 1, kCtrlD = 4;

TEST(DriveFactsDialog, OpensFromTheSystemMenuAndCtrlDAndReadsAtEachOpening) {
    Desktop w;
    w.machine.drives.NvmeSsd();
    MainWindow& f = w.Opened();
    EXPECT_TRUE(w.machine.drives.asked.empty());  // nothing is read at start-up
    ASSERT_EQ(f.systemMenu.size(), 2u);
    EXPECT_EQ(Narrow(f.systemMenu[0].text), "Накопитель…\tCtrl+D");

    DriveFactsDialog& d = w.windows->driveFacts;
    f.onSystemCommand(f.systemMenu[0].id);
    EXPECT_TRUE(d.shown);
    EXPECT_FALSE(f.enabled);
    const std::string text = Narrow(d.factsText.caption);
    EXPECT_NE(text.find("Диск 0: Samsung SSD 980 1TB, прошивка 1B4QFXO7, шина NVMe\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TRIM: выключен в Windows, поддерживается накопителем"), std::string::npos) << text;
    const size_t asked = w.machine.drives.asked.size();
    d.closeButton.Click();
    EXPECT_FALSE(d.shown);
    EXPECT_TRUE(f.enabled);

    // Ctrl+D from a box shows what holds now (the schedule turned off meanwhile); Esc closes.
    w.machine.drives.scheduled = false;
    f.Box(Option::Hibernation).onKeyPress(kCtrlD);
    EXPECT_TRUE(d.shown);
    EXPECT_EQ(w.machine.drives.asked.size(), 2 * asked);
    EXPECT_NE(Narrow(d.factsText.caption).find("Оптимизация дисков Windows по расписанию: выключена"),
              std::string::npos);
    d.factsText.onKeyDown(27);
    EXPECT_FALSE(d.shown);
    EXPECT_TRUE(f.enabled);
    // Apply asks nothing of the drive again.
    f.applyButton.Click();
    EXPECT_EQ(w.machine.drives.asked.size(), 2 * asked);
}

// An answer of fsutil that is not its answer line leaves the box cleared, as no answer does, and
// the dialog says TRIM is unknown rather than off.
TEST(DriveFactsDialog, ATrimQueryWithoutItsAnswerLineIsUnknown) {
    Desktop w;
    w.machine.drives.NvmeSsd();
    w.machine.processes.trimAnswer = B("The FSUTIL utility requires that you have administrative privileges.\r\n");
    MainWindow& f = w.Opened();
    EXPECT_FALSE(f.Box(Option::Trim).checked);
    f.onSystemCommand(f.systemMenu[0].id);
    const std::string text = Narrow(w.windows->driveFacts.factsText.caption);
    EXPECT_NE(text.find("TRIM: в Windows неизвестно, поддерживается накопителем"), std::string::npos) << text;
}

// A hard disk: Apply names the ticked options that slow it, and applies only on "Да".
TEST(DriveQuestion, AHardDiskIsAskedAboutBeforeApply) {
    Desktop w;
    w.machine.drives.HardDisk();
    MainWindow& f = w.Opened();
    f.onKeyPress(kCtrlA);
    w.machine.ClearJournal();
    f.applyButton.Click();
    DriveQuestion& q = w.windows->driveQuestion;
    ASSERT_TRUE(q.shown);
    EXPECT_FALSE(f.enabled);
    EXPECT_EQ(Narrow(q.message.caption),
              "Том Windows на диске 0 (WDC WD10EZEX-08WN4A0, SATA) — это жёсткий диск.\r\n"
              "Эти отмеченные опции замедлят его:\r\n"
              "    «Отключить Superfetch»\r\n"
              "    «Отключить Prefetcher»\r\n"
              "    «Отключить дефрагментацию системных файлов при загрузке»\r\n"
              "    «Отключить создание файла Layout.ini»\r\n"
              "    «Отключить службу дефрагментации»\r\n"
              "Применить всё же?");
    EXPECT_TRUE(q.noButton.isDefault);
    q.noButton.Click();
    EXPECT_FALSE(q.shown);
    EXPECT_TRUE(f.enabled);
    EXPECT_TRUE(w.machine.Changes().empty());
    EXPECT_EQ(w.machine.registry.Dword(kPrefetch, "EnablePrefetcher"), 3u);

    f.applyButton.Click();
    ASSERT_TRUE(q.shown);
    q.yesButton.onKeyDown(27);  // Esc answers "Нет"
    EXPECT_FALSE(q.shown);
    EXPECT_TRUE(w.machine.Changes().empty());
    f.applyButton.Click();
    ASSERT_TRUE(q.shown);
    q.yesButton.Click();
    EXPECT_EQ(w.machine.registry.Dword(kPrefetch, "EnablePrefetcher"), 0u);
    EXPECT_TRUE(w.windows->appliedNotice.shown);
}

TEST(DriveQuestion, OnlyWhenAFactArguesAgainstTheChoice) {
    struct Case {
        const char* what;
        std::function<void(Desktop&)> arrange;
        bool tickAll, ahci, asked;
    };
    auto ideController = [](Desktop& w) {
        w.machine.registry.SetString(kControllerClass + "\\0000", "InfSection", L"pciide_Inst");
    };
    const std::vector<Case> cases = {
        {"hard disk, nothing that slows it ticked", [](Desktop& w) { w.machine.drives.HardDisk(); }, false, false,
         false},
        {"SATA SSD, everything ticked", [](Desktop& w) { w.machine.drives.SataSsd(); }, true, false, false},
        {"unknown drive, everything ticked", [](Desktop&) {}, true, false, false},
        {"NVMe, AHCI requested", [&](Desktop& w) { w.machine.drives.NvmeSsd(), ideController(w); }, false, true, true},
        {"SATA SSD, AHCI requested", [&](Desktop& w) { w.machine.drives.SataSsd(), ideController(w); }, false, true,
         false},
    };
    for (const Case& c : cases) {
        Desktop w;
        c.arrange(w);
        MainWindow& f = w.Opened();
        if (c.tickAll) f.onKeyPress(kCtrlA);
        if (c.ahci) {
            f.enableAhciLink.onClick();
            ASSERT_TRUE(w.engine().plan().ahciRequested) << c.what;
        }
        f.applyButton.Click();
        EXPECT_EQ(w.windows->driveQuestion.shown, c.asked) << c.what;
        EXPECT_EQ(!w.machine.Changes().empty(), !c.asked) << c.what;
    }
    Desktop w;
    w.machine.drives.NvmeSsd();
    ideController(w);
    MainWindow& f = w.Opened();
    f.enableAhciLink.onClick();
    f.applyButton.Click();
    EXPECT_EQ(Narrow(w.windows->driveQuestion.message.caption),
              "Том Windows на диске 0 (Samsung SSD 980 1TB, NVMe).\r\n"
              "Режим AHCI его не касается: он нужен только дискам SATA.\r\n"
              "Применить изменения?");
}

}  // namespace
}  // namespace korvane::test
