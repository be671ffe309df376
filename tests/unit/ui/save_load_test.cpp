// The save and load links: the file "Save" written and read, the notices, and file errors.
#include <gtest/gtest.h>

#include "desktop.h"

namespace korvane::test {
namespace {

const char* const kRefused = "Кнопка \"Применить изменения\" не была нажата.";
const char* const kSaved = "Состояние опций успешно сохранено.";
const char* const kLoaded = "Состояние опций успешно загружено.";

struct Opened {
    Opened() { w.Opened(); }
    MainWindow& f() { return w.form(); }
    SaveLoadNotice& saveLoadNotice() { return w.windows->saveLoadNotice; }
    std::string Saved() { return w.machine.files.Content(L"Save"); }
    Desktop w;
};

TEST(SaveLink, WritesTheFileAndSaysSo) {
    Opened s;
    s.f().saveLink.onClick();
    EXPECT_EQ(s.Saved(), "00000000000001");
    EXPECT_EQ(Narrow(s.saveLoadNotice().message.caption), kSaved);
    EXPECT_TRUE(s.saveLoadNotice().shown);
    EXPECT_FALSE(s.f().enabled);
}

TEST(SaveLink, RefusedWritesNothingAndSaysSo) {
    Opened s;
    s.w.machine.files.Put(L"Save", "previous");
    s.f().Box(Option::Prefetcher).Click();
    s.f().saveLink.onClick();
    EXPECT_EQ(s.Saved(), "previous");
    EXPECT_EQ(Narrow(s.saveLoadNotice().message.caption), kRefused);
    EXPECT_TRUE(s.saveLoadNotice().shown);
    EXPECT_FALSE(s.f().enabled);
}

TEST(SaveLink, CreateFailureIsReportedWithoutNotice) {
    Opened s;
    s.w.machine.files.readOnly.insert(s.w.machine.files.Full(L"Save"));
    s.f().saveLink.onClick();
    EXPECT_EQ(s.w.ui.errorBoxes, std::vector<std::string>{"Korvane x64|Cannot create file "
                                                          "\"C:\\Users\\me\\Downloads\\Save\". Access is denied."});
    EXPECT_FALSE(s.saveLoadNotice().shown);
    EXPECT_TRUE(s.f().enabled);
    EXPECT_FALSE(s.f().Terminated());
}

TEST(LoadLink, NoFileDoesNothing) {
    Opened s;
    s.w.machine.files.directories.insert(s.w.machine.files.Full(L"Save"));
    s.w.machine.ClearJournal();
    s.f().loadLink.onClick();
    EXPECT_TRUE(s.w.machine.journal.empty());
    EXPECT_TRUE(s.f().enabled);
}

TEST(LoadLink, SetsTheBoxesAndSaysSo) {
    Opened s;
    s.w.machine.files.Put(L"Save", "11111111111111");
    s.f().loadLink.onClick();
    for (const OptionInfo& row : kCatalogue) EXPECT_TRUE(s.f().Box(row.option).checked) << static_cast<int>(row.option);
    EXPECT_EQ(Narrow(s.saveLoadNotice().message.caption), kLoaded);
    EXPECT_TRUE(s.saveLoadNotice().shown);
    EXPECT_FALSE(s.f().enabled);
}

TEST(LoadLink, DamagedFileShowsItsNoticeAndChangesNothing) {
    Opened s;
    s.w.machine.files.Put(L"Save", "0000000 000000");
    s.f().loadLink.onClick();
    EXPECT_TRUE(s.w.windows->damagedSaveNotice.shown);
    EXPECT_FALSE(s.saveLoadNotice().shown);
    EXPECT_FALSE(s.f().enabled);
    EXPECT_FALSE(s.f().Box(Option::Superfetch).checked);
    EXPECT_TRUE(s.f().Box(Option::ClearPageFile).checked);
}

TEST(LoadLink, OpenFailureIsReportedAndNothingChanges) {
    Opened s;
    s.w.machine.files.Put(L"Save", "11111111111111");
    s.w.machine.files.unreadable.insert(s.w.machine.files.Full(L"Save"));
    s.f().loadLink.onClick();
    EXPECT_EQ(s.w.ui.errorBoxes, std::vector<std::string>{"Korvane x64|Cannot open file "
                                                          "\"C:\\Users\\me\\Downloads\\Save\". Access is denied."});
    EXPECT_FALSE(s.saveLoadNotice().shown);
    EXPECT_FALSE(s.w.windows->damagedSaveNotice.shown);
    EXPECT_TRUE(s.f().enabled);
    EXPECT_FALSE(s.f().Box(Option::Superfetch).checked);
}

}  // namespace
}  // namespace korvane::test
