// Hover descriptions: footer lines, flag-dependent lines, the marker and the state links.
#include <gtest/gtest.h>

#include "desktop.h"

namespace korvane::test {
namespace {

const char* const kRestLine1 = "Korvane x64.Версия 2.10.Автор:Orlek";
const char* const kRestLine2 = "Программа для быстрой настройки системы под SSD.";
const char* const kRestLine3 = "Ctrl+A - выделить всё.Ctrl+Z - сбросить всё.F1 - справка.";

struct Footer {
    std::string l1, l2, l3;
    bool operator==(const Footer& o) const { return l1 == o.l1 && l2 == o.l2 && l3 == o.l3; }
};
std::ostream& operator<<(std::ostream& os, const Footer& f) { return os << f.l1 << " | " << f.l2 << " | " << f.l3; }

Footer FooterOf(MainWindow& f) {
    return {Narrow(f.footerLine1.caption), Narrow(f.footerLine2.caption), Narrow(f.footerLine3.caption)};
}
const Footer kResting{kRestLine1, kRestLine2, kRestLine3};

// The controls the cases point at, by what they are.
template <Option option> Control& BoxOf(MainWindow& f) { return f.Box(option); }
template <Label MainWindow::*label> Control& LabelOf(MainWindow& f) { return f.*label; }

struct RowCase {
    const char* name;
    Control& (*control)(MainWindow&);
    Footer footer;
    int offset;
};

class HoverRows : public ::testing::TestWithParam<RowCase> {};
TEST_P(HoverRows, MoveShowsTheRowAndPlacesTheMarker) {
    Desktop w;
    MainWindow& f = w.Opened();
    Control& c = GetParam().control(f);
    c.onMouseMove();
    EXPECT_EQ(FooterOf(f), GetParam().footer);
    EXPECT_TRUE(f.hoverMarker.visible);
    EXPECT_EQ(f.hoverMarker.left, c.left - 16);
    EXPECT_EQ(f.hoverMarker.top, c.top + GetParam().offset);
    c.onMouseLeave();
    EXPECT_EQ(FooterOf(f), kResting);
    EXPECT_FALSE(f.hoverMarker.visible);
}
INSTANTIATE_TEST_SUITE_P(
    Spot, HoverRows,
    ::testing::Values(
        RowCase{"Superfetch",
                BoxOf<Option::Superfetch>,
                {"Поддерживает и улучшает производительность системы.",
                 "Однако для SSD эта служба совершенно не нужна.", "Ключ ветки реестра: EnableSuperfetch"},
                2},
        RowCase{"Prefetcher",
                BoxOf<Option::Prefetcher>,
                {"Компонент системы,сокращающий время запуска приложений.",
                 "Для системы,установленной на SSD,абсолютно бесполезен.", "Ключ ветки реестра: EnablePrefetcher"},
                -1},
        RowCase{"Indexing",
                BoxOf<Option::Indexing>,
                {"Отключает службу индексирования Windows.",
                 "Можно отключить,если используете стороннюю программу поиска.", "Ключ ветки реестра: Start"},
                1},
        RowCase{
            "SystemCache",
            BoxOf<Option::SystemCache>,
            {"Минимизирует использование файловой подсистемы.",
             "Рекомендуется для серверных систем с большим объёмом памяти.", "Ключ ветки реестра: LargeSystemCache"},
            -1},
        RowCase{"Hibernation",
                BoxOf<Option::Hibernation>,
                {"Отключает режим гибернации и удаляет файл hiberfil.sys.", "Освобождает место на системном диске.",
                 "Команда: powercfg /h"},
                -1},
        RowCase{
            "ShortNames",
            BoxOf<Option::ShortNames>,
            {"Отключает создание имён файлов в формате \"8.3\".", "Увеличивает скорость работы с файлами в Windows.",
             "Ключ ветки реестра: NtfsDisable8dot3NameCreation"},
            -1},
        RowCase{"DefragService",
                BoxOf<Option::DefragService>,
                {"Отключает службу дефрагментации и штатный дефрагментатор.",
                 "В Windows 8 и новее остановится и еженедельный ReTrim SSD.", "Ключ ветки реестра: Start"},
                -1},
        RowCase{"ClearPageFile",
                BoxOf<Option::ClearPageFile>,
                {"Отключает очистку файла подкачки при перезагрузке системы.",
                 "Рекомендуется при размещении файла подкачки на SSD.", "Ключ ветки реестра: ClearPageFileAtShutdown"},
                1},
        RowCase{"DrivePropertiesLink",
                LabelOf<&MainWindow::drivePropertiesLink>,
                {"Для SSD индексирование рекомендуется отключить.",
                 "Примените изменение к диску и ко всем папкам и файлам.", kRestLine3},
                0},
        RowCase{"EnableAhciLink",
                LabelOf<&MainWindow::enableAhciLink>,
                {"Активирует режим AHCI в реестре операционной системы.",
                 "Для дальнейших действий читайте файл справки.", kRestLine3},
                0}),
    [](const ::testing::TestParamInfo<RowCase>& i) { return std::string(i.param.name); });

// Every control that reacts to the pointer describes itself: no row is missing.
TEST(Hover, EveryDescribedControlFillsAllThreeLines) {
    Desktop w;
    MainWindow& f = w.Opened();
    int described = 0;
    for (Control* c : f.controls) {
        if (!c->onMouseLeave || c == &f.footerLine1 || c == &f.footerLine2 || c == &f.saveLink || c == &f.loadLink)
            continue;
        ++described;
        c->onMouseMove();
        EXPECT_NE(FooterOf(f).l1, kRestLine1) << c->name;
        EXPECT_NE(FooterOf(f).l2, kRestLine2) << c->name;
        EXPECT_FALSE(FooterOf(f).l3.empty()) << c->name;
        EXPECT_TRUE(f.hoverMarker.visible) << c->name;
        c->onMouseLeave();
    }
    EXPECT_EQ(described, 18);
}

TEST(Hover, TrimLineFollowsTrimWasOnAndReticksTheBox) {
    Desktop w;
    MainWindow& f = w.Opened();
    f.Box(Option::Trim).onMouseMove();
    EXPECT_EQ(Narrow(f.footerLine1.caption), "Очень важная команда.Обязательно должна быть включена.");
    EXPECT_EQ(Narrow(f.footerLine2.caption), "На данный момент Trim ОТКЛЮЧЁН.Рекомендуется включить.");
    EXPECT_EQ(Narrow(f.footerLine3.caption), "Команда: fsutil behavior set disabledeletenotify");
    EXPECT_FALSE(f.Box(Option::Trim).checked);

    // Once apply has turned TRIM on, a click cannot keep the box clear: the hover ticks it again.
    f.Box(Option::Trim).Click();
    f.applyButton.Click();
    w.windows->appliedNotice.okButton.Click();
    f.Box(Option::Trim).Click();
    ASSERT_FALSE(f.Box(Option::Trim).checked);
    f.Box(Option::Trim).onMouseMove();
    EXPECT_EQ(Narrow(f.footerLine2.caption), "На данный момент Trim ВКЛЮЧЁН в системе.");
    EXPECT_TRUE(f.Box(Option::Trim).checked);
    EXPECT_FALSE(f.tuner.plan().pendingChanges);
    EXPECT_EQ(f.hoverMarker.top, f.Box(Option::Trim).top - 1);
}

struct ValueLineCase {
    const char* name;
    Option box;
    std::string key;
    const char* value;
    const char* present;
};
class HoverValueLine : public ::testing::TestWithParam<ValueLineCase> {};
// Missing at start; apply with the box ticked creates the value, and the line then names it.
TEST_P(HoverValueLine, NamesTheValueOnlyWhenItExists) {
    Desktop w;
    w.machine.registry.DeleteValue(GetParam().key, GetParam().value);
    MainWindow& f = w.Opened();
    CheckBox& c = f.Box(GetParam().box);
    c.onMouseMove();
    EXPECT_EQ(Narrow(f.footerLine3.caption), "Ключ отсутствует в реестре");
    c.Click();
    f.applyButton.Click();
    ASSERT_TRUE(w.machine.registry.Has(GetParam().key, GetParam().value));
    c.onMouseMove();
    EXPECT_EQ(Narrow(f.footerLine3.caption), GetParam().present);
}
INSTANTIATE_TEST_SUITE_P(Flags, HoverValueLine,
                         ::testing::Values(ValueLineCase{"SystemRestore", Option::SystemRestore, kRestorePolicy,
                                                         "DisableSR", "Ключ ветки реестра: DisableSR"},
                                           ValueLineCase{"LayoutIni", Option::LayoutIni, kLayout, "EnableAutoLayout",
                                                         "Ключ ветки реестра: EnableAutoLayout"},
                                           ValueLineCase{"BootDefrag", Option::BootDefrag, kBoot, "Enable",
                                                         "Ключ ветки реестра: Enable"}),
                         [](const ::testing::TestParamInfo<ValueLineCase>& i) { return std::string(i.param.name); });

TEST(Hover, StateLinksChangeOnlyLineThreeAndLeaveTheMarker) {
    Desktop w;
    MainWindow& f = w.Opened();
    f.Box(Option::BootDefrag).onMouseMove();
    f.Box(Option::BootDefrag).onMouseLeave();
    f.saveLink.onMouseMove();
    EXPECT_EQ(FooterOf(f), (Footer{kRestLine1, kRestLine2, "Сохранение текущего состояния опций."}));
    EXPECT_FALSE(f.hoverMarker.visible);
    f.loadLink.onMouseMove();
    EXPECT_EQ(Narrow(f.footerLine3.caption), "Загрузка сохранённого состояния опций.");
    f.loadLink.onMouseLeave();
    EXPECT_EQ(FooterOf(f), kResting);

    // A state link's leave does not hide a marker that another control showed.
    f.defragLink.onMouseMove();
    f.saveLink.onMouseMove();
    EXPECT_EQ(Narrow(f.footerLine1.caption), "Для SSD дефрагментация не нужна.");
    f.saveLink.onMouseLeave();
    EXPECT_EQ(FooterOf(f), kResting);
    EXPECT_TRUE(f.hoverMarker.visible);
}

TEST(Hover, MovingOntoTheWindowRestoresButKeepsTheMarker) {
    Desktop w;
    MainWindow& f = w.Opened();
    f.Box(Option::NtfsMemory).onMouseMove();
    f.onMouseMove();
    EXPECT_EQ(FooterOf(f), kResting);
    EXPECT_TRUE(f.hoverMarker.visible);
}

// Who set the described option's value in force, beside the buttons; the three lines stay the row's.
struct Bounds {
    int left, top, width, height;
    bool operator==(const Bounds& o) const {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << b.left << "," << b.top << " " << b.width << "x" << b.height;
}
Bounds BoundsOf(const Control& c) { return {c.left, c.top, c.width, c.height}; }
const Bounds kOneLine{327, 480, 112, 16}, kTwoLines{327, 472, 112, 32};

size_t WrittenReads(Desktop& w) {
    size_t n = 0;
    for (const std::string& key : w.machine.registry.opened) n += key == kOwn + "\\WrittenAt";
    return n;
}

TEST(SourceFact, OnlyWhileAnOptionIsDescribed) {
    Desktop w;
    MainWindow& f = w.Opened();
    EXPECT_FALSE(f.sourceFact.visible);
    CheckBox& b = f.Box(Option::Prefetcher);
    b.onMouseMove();
    EXPECT_TRUE(f.sourceFact.visible);
    EXPECT_EQ(Narrow(f.sourceFact.caption), "как в Windows");
    EXPECT_EQ(BoundsOf(f.sourceFact), kOneLine);
    EXPECT_EQ(Narrow(f.footerLine3.caption), "Ключ ветки реестра: EnablePrefetcher");

    // Leaving it, the window's background, a button: the footer rests and the fact goes.
    for (auto away : std::initializer_list<std::function<void()>>{[&] { b.onMouseLeave(); }, [&] { f.onMouseMove(); },
                                                                  [&] { f.applyButton.onMouseMove(); }}) {
        b.onMouseMove();
        ASSERT_TRUE(f.sourceFact.visible);
        away();
        EXPECT_FALSE(f.sourceFact.visible);
        EXPECT_EQ(FooterOf(f), kResting);
    }
    // A link's description has none.
    f.defragLink.onMouseMove();
    EXPECT_FALSE(f.sourceFact.visible);
}

TEST(SourceFact, ReadAtTheFirstDescriptionAndAgainAfterApply) {
    Desktop w;
    MainWindow& f = w.Opened();
    EXPECT_EQ(WrittenReads(w), 0u) << "not at start-up";
    w.machine.registry.SetDword(kPrefetch, "EnableSuperfetch", 1);  // something else changed it
    f.Box(Option::Superfetch).onMouseMove();
    EXPECT_EQ(Narrow(f.sourceFact.caption), "изменено извне");
    const size_t once = WrittenReads(w);
    EXPECT_GT(once, 0u);
    f.Box(Option::Superfetch).onMouseLeave();
    f.Box(Option::Prefetcher).onMouseMove();
    f.Box(Option::Prefetcher).onMouseMove();
    EXPECT_EQ(Narrow(f.sourceFact.caption), "как в Windows");
    EXPECT_EQ(WrittenReads(w), once) << "one reading serves every description";

    // Applied with the pointer still on the box: the old fact goes, the next movement reads anew.
    f.Box(Option::Prefetcher).Click();
    f.applyButton.Click();
    EXPECT_FALSE(f.sourceFact.visible);
    f.Box(Option::Prefetcher).onMouseMove();
    EXPECT_EQ(Narrow(f.sourceFact.caption), "задано Korvane\r\n16.12.2026");
    EXPECT_EQ(BoundsOf(f.sourceFact), kTwoLines);
    EXPECT_GT(WrittenReads(w), once);
    // Apply wrote every box: the cleared one the value Windows had.
    f.Box(Option::Prefetcher).onMouseLeave();
    f.Box(Option::Superfetch).onMouseMove();
    EXPECT_EQ(Narrow(f.sourceFact.caption), "как в Windows");
    EXPECT_EQ(BoundsOf(f.sourceFact), kOneLine);
}

// Apply does not wait for the commands it starts: until they have ended the value may still be
// the old one, and the fact would be untrue.
TEST(SourceFact, NothingWhileACommandOfTheApplyRuns) {
    Desktop w;
    MainWindow& f = w.Opened();
    f.Box(Option::Hibernation).Click();
    w.machine.processes.hang = true;  // powercfg has not ended
    f.applyButton.Click();
    CheckBox& b = f.Box(Option::Hibernation);
    b.onMouseMove();
    EXPECT_FALSE(f.sourceFact.visible);
    EXPECT_EQ(Narrow(f.footerLine3.caption), "Команда: powercfg /h");
    w.machine.processes.hang = false;
    b.onMouseMove();
    EXPECT_EQ(Narrow(f.sourceFact.caption), "задано Korvane\r\n16.12.2026");
    EXPECT_TRUE(f.sourceFact.visible);
}

}  // namespace
}  // namespace korvane::test
