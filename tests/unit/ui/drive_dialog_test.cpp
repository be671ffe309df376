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
    EXPECT_NE(Narrow(d.factsText.caption)
                  .find("Оптимизация дисков Windows по расписанию: не может выполняться: задача ScheduledDefrag "
                        "отключена"),
              std::string::npos);
    d.factsText.onKeyDown(27);
    EXPECT_FALSE(d.shown);
    EXPECT_TRUE(f.enabled);
    // Apply asks nothing of the drive again.
    f.applyButton.Click();
    EXPECT_EQ(w.machine.drives.asked.size(), 2 * asked);
}

// A query that never answers: the dialog says it reads, the window's message loop goes on (the
// dialog closes, a box ticks, Ctrl+D shows the same reading), and at the deadline the reading's
// end comes as a message: what answered is shown, the rest has no answer.
TEST(DriveFactsDialog, AQueryThatHangsLeavesTheWindowRunningUntilTheDeadline) {
    Desktop w;
    w.machine.drives.NvmeSsd();
    w.machine.drives.hang = {"schedule"};
    MainWindow& f = w.Opened();
    DriveFactsDialog& d = w.windows->driveFacts;
    f.onSystemCommand(f.systemMenu[0].id);
    EXPECT_TRUE(d.shown);
    EXPECT_EQ(Narrow(d.factsText.caption), "Сведения о накопителе: читаю… (не дольше 10 с)");
    EXPECT_TRUE(w.machine.drives.Blocked());
    EXPECT_EQ(w.ui.RunPosted(), 0);

    d.closeButton.Click();
    EXPECT_TRUE(f.enabled);
    const bool hibernation = f.Box(Option::Hibernation).checked;
    f.Box(Option::Hibernation).Click();
    EXPECT_NE(f.Box(Option::Hibernation).checked, hibernation);
    f.Box(Option::Trim).onMouseMove();
    EXPECT_EQ(Narrow(f.footerLine3.caption), "Команда: fsutil behavior set disabledeletenotify");
    f.Box(Option::Trim).onMouseLeave();
    f.onKeyPress(kCtrlD);  // the same reading, not a second one
    EXPECT_TRUE(d.shown);
    EXPECT_EQ(Narrow(d.factsText.caption), "Сведения о накопителе: читаю… (не дольше 10 с)");
    EXPECT_EQ(w.machine.drives.deadlines, std::vector<unsigned>{10000});

    w.machine.drives.PassDeadline();
    EXPECT_EQ(w.machine.drives.cancelled, 1);
    EXPECT_EQ(Narrow(d.factsText.caption), "Сведения о накопителе: читаю… (не дольше 10 с)");  // until the message
    EXPECT_EQ(w.ui.RunPosted(), 1);
    const std::string text = Narrow(d.factsText.caption);
    EXPECT_NE(text.find("Диск 0: Samsung SSD 980 1TB, прошивка 1B4QFXO7, шина NVMe\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Оптимизация дисков Windows по расписанию: неизвестно (нет ответа за 10 с)"), std::string::npos)
        << text;
    EXPECT_TRUE(w.machine.Changes().empty());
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

// Apply waits for the facts at most the deadline, the window going on: the question says it reads
// ("Да" cannot be pressed yet, "Нет" gives up the apply), then asks, or applies when there is
// nothing to ask.
TEST(DriveQuestion, ApplyWaitsForTheFactsAtMostTheDeadline) {
    {
        Desktop w;
        w.machine.drives.HardDisk();
        w.machine.drives.hang = {"schedule"};
        MainWindow& f = w.Opened();
        f.onKeyPress(kCtrlA);
        w.machine.ClearJournal();
        f.applyButton.Click();
        DriveQuestion& q = w.windows->driveQuestion;
        ASSERT_TRUE(q.shown);
        EXPECT_EQ(Narrow(q.message.caption),
                  "Перед применением читаю сведения о накопителе… (не дольше 10 с)\r\n"
                  "Кнопка «Нет» отменяет применение.");
        EXPECT_FALSE(q.yesButton.enabled);
        EXPECT_FALSE(f.enabled);
        q.yesButton.Click();
        EXPECT_TRUE(w.machine.Changes().empty());
        w.machine.drives.PassDeadline();
        w.ui.RunPosted();
        ASSERT_TRUE(q.shown);
        EXPECT_NE(Narrow(q.message.caption).find("— это жёсткий диск."), std::string::npos);
        EXPECT_TRUE(q.yesButton.enabled);
        q.yesButton.Click();
        EXPECT_FALSE(q.shown);
        EXPECT_EQ(w.machine.registry.Dword(kPrefetch, "EnablePrefetcher"), 0u);
    }
    {
        // Nothing known in time: nothing to ask, the apply goes on by itself.
        Desktop w;
        w.machine.drives.hang = {"extents C"};
        MainWindow& f = w.Opened();
        f.onKeyPress(kCtrlA);
        f.applyButton.Click();
        ASSERT_TRUE(w.windows->driveQuestion.shown);
        EXPECT_TRUE(w.machine.Changes().empty());
        w.machine.drives.PassDeadline();
        w.ui.RunPosted();
        EXPECT_FALSE(w.windows->driveQuestion.shown);
        EXPECT_FALSE(w.machine.Changes().empty());
        EXPECT_TRUE(w.windows->appliedNotice.shown);
    }
    {
        // "Нет" while it reads: nothing is applied, not even when the facts come in; the next Apply
        // asks at once from them.
        Desktop w;
        w.machine.drives.HardDisk();
        w.machine.drives.hang = {"schedule"};
        MainWindow& f = w.Opened();
        f.onKeyPress(kCtrlA);
        w.machine.ClearJournal();
        f.applyButton.Click();
        DriveQuestion& q = w.windows->driveQuestion;
        q.noButton.Click();
        EXPECT_FALSE(q.shown);
        EXPECT_TRUE(f.enabled);
        w.machine.drives.PassDeadline();
        w.ui.RunPosted();
        EXPECT_FALSE(q.shown);
        EXPECT_TRUE(w.machine.Changes().empty());
        f.applyButton.Click();
        ASSERT_TRUE(q.shown);
        EXPECT_TRUE(q.yesButton.enabled);
        EXPECT_EQ(w.machine.drives.deadlines.size(), 1u);
    }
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
