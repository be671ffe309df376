// The way back from the record: the whole /restore, pinned step for step.
#include <gtest/gtest.h>

#include "recording_log.h"

namespace korvane::test {
namespace {

// A first start on a PC that lacked a few values (one the start-up creates, one only an apply
// creates), every box ticked and applied, then the search service uninstalled.
void TunedWithGaps(Machine& w) {
    w.ForgetOriginalValues();
    w.registry.DeleteValue(kMM, "LargeSystemCache");
    w.registry.DeleteValue(kBoot, "Enable");
    w.registry.SetDword(kPower, "HibernateEnabled", 1);
    w.registry.SetDword(kFs, "DisableDeleteNotification", 1);
    w.registry.SetDword(kDefrag, "DelayedAutoStart", 1);
    w.registry.SetDword(kMM, "ClearPageFileAtShutdown", 1);
    Tuner& t = w.Started();
    for (const OptionInfo& row : kCatalogue) t.Choose(row.option, true);
    ASSERT_TRUE(w.Apply()) << *w.error;
    w.registry.DeleteKey(kWSearch);
    w.ClearJournal();
}

// /restore without names, as it has always run: every registry step and command in this order.
TEST(Restore, TheWholeWayBackRunsAsItAlwaysHas) {
    Machine w;
    TunedWithGaps(w);
    RecordingLog log;
    const CommandLine restore{CommandLine::Mode::Restore, L"", L"", L""};
    EXPECT_EQ(RunSilentOn(w, restore, log), ExitCode::RestartRequired);
    const std::string mm = kMM + "\\", fs = kFs + "\\";
    const std::vector<std::string> expected = {
        "mutex KorvaneOneInstance32.Default",
        "file create c:\\users\\me\\downloads\\c",
        "file delete c:\\users\\me\\downloads\\c",
        "reg set " + kPrefetch + "\\EnableSuperfetch = dword 3",
        "reg set " + kPrefetch + "\\EnablePrefetcher = dword 3",
        "reg set " + mm + "DisablePagingExecutive = dword 0",
        "reg delete " + mm + "LargeSystemCache",
        "reg set " + mm + "ClearPageFileAtShutdown = dword 1",
        "reg set " + fs + "NtfsMemoryUsage = dword 0",
        "reg set " + fs + "NtfsDisable8dot3NameCreation = dword 2",
        "reg set " + fs + "DisableDeleteNotification = dword 1",
        "reg delete " + kBoot + "\\Enable",
        "reg set " + kLayout + "\\EnableAutoLayout = dword 1",
        "reg set " + kRestorePolicy + "\\DisableSR = dword 0",
        "reg set " + kDefrag + "\\Start = dword 3",
        "reg set " + kDefrag + "\\DelayedAutoStart = dword 1",
        "reg set " + kPower + "\\HibernateEnabled = dword 1",
        "reg set " + kSysMain + "\\Start = dword 2",
        "cmd /c powercfg /h on",
        "cmd /c fsutil behavior set disabledeletenotify 1",
        "cmd /c sc config SysMain start= auto",
        "cmd /c sc config defragsvc start= demand",
        "file write-protected c:\\users\\me\\downloads\\korvane - исходные настройки (desktop-1).reg",
        "wait commands",
    };
    EXPECT_EQ(w.journal, expected);
    // The log: each step as the logging platform names it, then the outcome.
    std::vector<std::string> steps;
    for (const std::string& e : expected) {
        if (e.rfind("reg ", 0) == 0) {
            const std::string verb = e.substr(4, e.find(' ', 4) - 4);
            const std::string place =
                "HKEY_LOCAL_MACHINE" + e.substr(e.find("HKLM") + 4, e.find(" = ") - e.find("HKLM") - 4);
            steps.push_back("Реестр: " + place + (verb == "set" ? " записан" : " удалён"));
        }
    }
    const std::string cmd = "\"C:\\Windows\\system32\\cmd.exe\" /d ";
    for (const std::string& e : w.Entries("cmd ")) steps.push_back("Команда: " + cmd + e.substr(4));
    steps.push_back(
        "Раздела HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\services\\WSearch сейчас нет: он не создаётся, его "
        "значения не возвращаются.");
    steps.push_back(
        "Исходные значения были сохранены ранее; файл \"Korvane - исходные настройки (DESKTOP-1).reg\" отличался и "
        "записан заново.");
    steps.push_back("Исходные настройки возвращены.");
    for (const std::string& e : w.Entries("cmd "))
        steps.push_back("Команда завершилась с кодом 0: " + cmd + e.substr(4));
    steps.push_back("Нужна перезагрузка Windows.");
    EXPECT_EQ(log.steps, steps);
    EXPECT_TRUE(log.failures.empty());
}

}  // namespace
}  // namespace korvane::test
