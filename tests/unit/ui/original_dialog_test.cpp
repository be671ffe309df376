// The original settings beside what holds now (system menu, Ctrl+R), and giving options back one
// at a time from there.
#include <gtest/gtest.h>

#include "desktop.h"
#include "ui/original_dialog.h"

namespace korvane::test {
namespace {

constexpr wchar_t kCtrlR = 18;
constexpr unsigned kEscape = 27, kF1 = 112;

// A first start, Superfetch, TRIM and hibernation applied, and the program started again.
MainWindow& Tuned(Desktop& w) {
    w.machine.ForgetOriginalValues();
    w.machine.registry.SetDword(kFs, "DisableDeleteNotification", 1);
    w.machine.registry.SetDword(kPower, "HibernateEnabled", 1);
    MainWindow& first = w.Opened();
    for (Option o : {Option::Trim, Option::Superfetch, Option::Hibernation}) first.Box(o).Click();
    first.applyButton.Click();
    return w.Opened();
}

OriginalSettingsDialog& Opened(MainWindow& f) {
    f.onKeyPress(kCtrlR);
    EXPECT_TRUE(f.originalSettings && f.originalSettings->shown);
    return *f.originalSettings;
}

std::vector<std::string> Row(const OriginalSettingsDialog& d, Option o) {
    const auto& r = *d.rows[static_cast<size_t>(o)];
    return {Narrow(r.caption.caption), Narrow(r.before.caption), Narrow(r.now.caption), Narrow(r.source.caption),
            r.box.visible ? "[ ]" : Narrow(r.reason.caption)};
}

TEST(OriginalSettingsDialog, MadeWhenFirstOpenedFromTheMenuOrCtrlRWithARowPerOption) {
    Desktop w;
    MainWindow& f = Tuned(w);
    EXPECT_EQ(f.originalSettings, nullptr) << "nothing of it at start-up";
    ASSERT_EQ(f.systemMenu.size(), 2u);
    EXPECT_EQ(Narrow(f.systemMenu[1].text), "Исходные настройки…\tCtrl+R");
    w.machine.ClearJournal();
    f.onSystemCommand(f.systemMenu[1].id);
    ASSERT_TRUE(f.originalSettings);
    OriginalSettingsDialog& d = *f.originalSettings;
    EXPECT_TRUE(d.shown);
    EXPECT_FALSE(f.enabled);
    EXPECT_EQ(w.machine.journal, (Journal{"make OriginalSettings", "show OriginalSettings"})) << "reads only";
    EXPECT_EQ(Narrow(d.note.caption),
              "Исходные настройки этого компьютера сохранены 2026-12-16 10:00:00, до первого изменения.");
    ASSERT_EQ(d.rows.size(), 14u);
    EXPECT_EQ(Row(d, Option::Trim),
              (std::vector<std::string>{"Включить Trim", "выключено", "включено", "задано Korvane 16.12.2026", "[ ]"}));
    EXPECT_EQ(Row(d, Option::Superfetch), (std::vector<std::string>{"Отключить Superfetch", "выключено", "включено",
                                                                    "задано Korvane 16.12.2026", "[ ]"}));
    EXPECT_EQ(Row(d, Option::Prefetcher), (std::vector<std::string>{"Отключить Prefetcher", "выключено", "выключено",
                                                                    "как в Windows", "уже как было"}));
    EXPECT_EQ(Row(d, Option::SystemRestore)[4], "уже как было");
    EXPECT_FALSE(d.giveBackButton.enabled) << "nothing ticked yet";

    // Esc, and Закрыть after ticking, change nothing.
    d.closeButton.onKeyDown(kEscape);
    EXPECT_FALSE(d.shown);
    EXPECT_TRUE(f.enabled);
    Opened(f).rows[1]->box.Click();
    EXPECT_TRUE(d.giveBackButton.enabled);
    w.machine.ClearJournal();
    d.closeButton.Click();
    EXPECT_TRUE(w.machine.Changes().empty());
    EXPECT_EQ(Opened(f).rows[1]->box.checked, false) << "each opening starts afresh";
    EXPECT_EQ(std::count(w.machine.journal.begin(), w.machine.journal.end(), "make OriginalSettings"), 0);
}

// Giving back Superfetch alone: its values and service only; the box follows, and leaving asks for
// the restart as after an apply. Hibernation alone asks for none.
TEST(OriginalSettingsDialog, GivingBackChangesOnlyTheTickedAndTheBoxFollows) {
    Desktop w;
    MainWindow& f = Tuned(w);
    OriginalSettingsDialog& d = Opened(f);
    d.rows[static_cast<size_t>(Option::Superfetch)]->caption.onClick();  // the caption ticks the box too
    w.machine.ClearJournal();
    d.giveBackButton.Click();
    EXPECT_EQ(w.machine.Changes(), (std::vector<std::string>{"reg set " + kPrefetch + "\\EnableSuperfetch = dword 3",
                                                             "reg set " + kSysMain + "\\Start = dword 2",
                                                             "cmd /c sc config SysMain start= auto"}));
    EXPECT_FALSE(d.shown);
    EXPECT_FALSE(f.Box(Option::Superfetch).checked);
    EXPECT_TRUE(f.Box(Option::Trim).checked);
    ASSERT_TRUE(w.windows->saveLoadNotice.shown);
    EXPECT_EQ(Narrow(w.windows->saveLoadNotice.message.caption), "Исходные настройки возвращены.");
    w.windows->saveLoadNotice.okButton.Click();
    EXPECT_EQ(Row(Opened(f), Option::Superfetch)[3], "как в Windows");
    d.closeButton.Click();
    f.exitButton.Click();
    EXPECT_TRUE(w.windows->restartPrompt.shown);

    Desktop h;
    MainWindow& g = Tuned(h);
    Opened(g).rows[static_cast<size_t>(Option::Hibernation)]->box.Click();
    g.originalSettings->giveBackButton.Click();
    EXPECT_FALSE(g.Box(Option::Hibernation).checked);
    h.windows->saveLoadNotice.okButton.Click();
    g.exitButton.Click();
    EXPECT_TRUE(g.Terminated()) << "hibernation takes effect at once: no restart question";
}

TEST(OriginalSettingsDialog, WithoutASoundRecordItSaysWhyAndOffersNothing) {
    for (bool damaged : {true, false}) {
        Desktop w;
        if (damaged)
            w.machine.registry.SetRaw(kOwn, "OriginalValues", kRegBinary, B("junk"));
        else
            w.machine.registry.refuseWrites.insert(kOwn + "\\OriginalValues");
        if (!damaged) w.machine.ForgetOriginalValues();
        MainWindow& f = w.Opened();
        // The script under its name is nobody's way back: the start said so first.
        if (w.windows->restoreFileNotice.shown) w.windows->restoreFileNotice.okButton.Click();
        OriginalSettingsDialog& d = Opened(f);
        EXPECT_EQ(Narrow(d.note.caption),
                  damaged
                      ? "Запись исходных настроек повреждена: вернуть их программа не может."
                      : "Исходные настройки не удалось сохранить при первом запуске: вернуть их программа не может.");
        for (const auto& row : d.rows) {
            EXPECT_FALSE(row->box.visible);
            EXPECT_EQ(Narrow(row->reason.caption), "нет записи");
            EXPECT_EQ(Narrow(row->before.caption), "неизвестно");
        }
        EXPECT_EQ(Narrow(d.rows[1]->now.caption), "выключено");
        // Who set it: nothing says what Windows had with a damaged record.
        EXPECT_EQ(Narrow(d.rows[1]->source.caption), damaged ? "неизвестно" : "как в Windows");
        EXPECT_FALSE(d.giveBackButton.enabled);
    }
}

// F1 opens the dialog's own page; where nothing can open it, the hint says where it is.
TEST(OriginalSettingsDialog, F1OpensItsPageOrSaysWhereItIs) {
    Desktop w;
    MainWindow& f = w.Opened();
    OriginalSettingsDialog& d = Opened(f);
    d.onKeyDown(kF1);
    EXPECT_EQ(Narrow(d.hint.caption), "Нет файла справки: C:\\Users\\me\\Downloads\\Korvane.chm");
    w.machine.files.Put(L"Korvane.chm", "ITSF");
    d.rows[0]->caption.onKeyDown(kF1);
    EXPECT_EQ(Narrow(d.hint.caption), "Справка: C:\\Users\\me\\Downloads\\Korvane.chm, страница «Исходные настройки»");
    w.machine.shell.desktopShell = true;
    w.machine.ClearJournal();
    d.closeButton.onKeyDown(kF1);
    EXPECT_EQ(w.machine.Entries("desktop shell"),
              std::vector<std::string>{"desktop shell verb=open file=C:\\Windows\\hh.exe "
                                       "params=\"C:\\Users\\me\\Downloads\\Korvane.chm::/original.htm\" "
                                       "dir=C:\\Windows\\system32 show=1"});
    EXPECT_TRUE(d.shown);
}

}  // namespace
}  // namespace korvane::test
