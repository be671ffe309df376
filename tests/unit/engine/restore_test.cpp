// The way back from the record: the whole /restore, pinned step for step, and the same way back
// for a set of options, each alone touching only its own values.
#include <gtest/gtest.h>

#include "engine/original_settings.h"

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

Tuner& TunedEverything(Machine& w) {
    w.ForgetOriginalValues();
    w.registry.DeleteValue(kMM, "LargeSystemCache");  // the start-up creates it
    w.registry.DeleteValue(kBoot, "Enable");          // the apply creates it
    w.registry.SetDword(kPower, "HibernateEnabled", 1);
    w.registry.SetDword(kFs, "DisableDeleteNotification", 1);
    w.registry.SetDword(kSysMain, "DelayedAutoStart", 1);
    w.registry.SetDword(kMM, "ClearPageFileAtShutdown", 1);
    w.registry.SetString(kLayout, "LayoutFilePath", L"C:\\Windows\\Prefetch\\Layout.ini");
    Tuner& t = w.Started();
    for (const OptionInfo& row : kCatalogue) t.Choose(row.option, true);
    EXPECT_TRUE(w.Apply()) << *w.error;
    w.ClearJournal();
    return t;
}

OptionSet Only(Option o) {
    OptionSet s;
    s.Add(o);
    return s;
}

// Each option given back alone: exactly its recorded values (a value Korvane created removed) and
// its own commands, nothing of any other option's and nothing of no option's.
TEST(RestoreOptions, EachOptionAloneWritesOnlyItsValuesAndRunsOnlyItsCommands) {
    const std::string mm = kMM + "\\", fs = kFs + "\\";
    const std::vector<std::string> expected[kOptionCount] = {
        {"reg set " + fs + "DisableDeleteNotification = dword 1", "cmd /c fsutil behavior set disabledeletenotify 1"},
        {"reg set " + kPrefetch + "\\EnableSuperfetch = dword 3", "reg set " + kSysMain + "\\Start = dword 2",
         "reg set " + kSysMain + "\\DelayedAutoStart = dword 1", "cmd /c sc config SysMain start= delayed-auto"},
        {"reg set " + kPrefetch + "\\EnablePrefetcher = dword 3"},
        {"reg set " + mm + "DisablePagingExecutive = dword 0"},
        {"reg delete " + mm + "LargeSystemCache"},
        {"reg set " + fs + "NtfsMemoryUsage = dword 0"},
        {"reg delete " + kBoot + "\\Enable"},
        {"reg set " + kLayout + "\\EnableAutoLayout = dword 1",
         "reg set " + kLayout + "\\LayoutFilePath = sz C:\\Windows\\Prefetch\\Layout.ini"},
        {"reg set " + fs + "NtfsDisable8dot3NameCreation = dword 2"},
        {"reg set " + kWSearch + "\\Start = dword 2", "cmd /c sc config WSearch start= delayed-auto"},
        {"reg set " + kPower + "\\HibernateEnabled = dword 1", "cmd /c powercfg /h on"},
        {"reg set " + kRestorePolicy + "\\DisableSR = dword 0"},
        {"reg set " + kDefrag + "\\Start = dword 3", "cmd /c sc config defragsvc start= demand"},
        {"reg set " + mm + "ClearPageFileAtShutdown = dword 1"},
    };
    for (const OptionInfo& row : kCatalogue) {
        Machine w;
        Tuner& t = TunedEverything(w);
        OptionSet putBack;
        EXPECT_EQ(t.RestoreOptions(Only(row.option), nullptr, &putBack), Tuner::Restored::Changed) << row.property;
        EXPECT_EQ(w.Changes(), expected[static_cast<size_t>(row.option)]) << row.property;
        for (const OptionInfo& other : kCatalogue)
            EXPECT_EQ(putBack.Has(other.option), other.option == row.option) << row.property << " " << other.property;
        // Once back, there is nothing more to give.
        w.ClearJournal();
        EXPECT_EQ(t.RestoreOptions(Only(row.option)), Tuner::Restored::AlreadyAsRecorded) << row.property;
        EXPECT_TRUE(w.Changes().empty()) << row.property;
    }
}

// The page file's list belongs to no option: every option given back leaves it, only the whole
// way back puts it back.
TEST(RestoreOptions, AValueOfNoOptionGoesBackOnlyWithTheWholeWayBack) {
    Machine w;
    Tuner& t = TunedEverything(w);
    w.registry.SetMulti(kMM, "PagingFiles", {L"D:\\pagefile.sys 1024 2048"});
    EXPECT_EQ(t.RestoreOptions(OptionSet::All()), Tuner::Restored::Changed);
    for (const std::string& e : w.Changes()) EXPECT_EQ(e.find("PagingFiles"), std::string::npos) << e;
    w.ClearJournal();
    EXPECT_EQ(t.RestoreOriginalValues(), Tuner::Restored::Changed);
    EXPECT_EQ(w.Changes(), (std::vector<std::string>{"reg set " + kMM + "\\PagingFiles = type7 (36 bytes)"}));
}

// A service uninstalled since: its option's values are left out and named, its key never made; the
// others' are given back as usual and do not name it.
TEST(RestoreOptions, AKeyGoneIsLeftOutAndNamedOnlyForItsOption) {
    Machine w;
    Tuner& t = TunedEverything(w);
    w.registry.DeleteKey(kWSearch);
    std::vector<Str> leftOut;
    EXPECT_EQ(t.RestoreOptions(Only(Option::Indexing), &leftOut), Tuner::Restored::AlreadyAsRecorded);
    EXPECT_EQ(leftOut, std::vector<Str>{keys::WSearch});
    EXPECT_TRUE(w.journal.empty());
    EXPECT_FALSE(w.registry.HasKey(kWSearch));
    leftOut.clear();
    EXPECT_EQ(t.RestoreOptions(Only(Option::Prefetcher), &leftOut), Tuner::Restored::Changed);
    EXPECT_TRUE(leftOut.empty());
}

TEST(RestoreOptions, WithoutASoundRecordNothingIsTouched) {
    for (bool damaged : {false, true}) {
        Machine w;
        Tuner& t = TunedEverything(w);
        if (damaged)
            w.registry.SetString(kOwn, "OriginalValues", L"planted");
        else
            w.registry.DeleteKey(kOwn);
        w.ClearJournal();
        EXPECT_EQ(t.RestoreOptions(Only(Option::Superfetch)),
                  damaged ? Tuner::Restored::RecordDamaged : Tuner::Restored::NoRecord);
        EXPECT_TRUE(w.journal.empty()) << damaged;
    }
}

// What the window's dialog shows: each option as recorded and as now, in the caption's sense (on:
// the box ticked), and offered only where giving it back changes something here.
TEST(OriginalSettings, EachOptionAsRecordedAndNowAndWhetherItCanGoBack) {
    using W = OptionWord;
    using N = NotOffered;
    Machine w;
    Tuner& t = TunedEverything(w);
    // Tuned, then: Prefetcher set back by hand, the search service gone, system protection's
    // policy as recorded, and a server that cannot change it anyway.
    w.registry.SetDword(kPrefetch, "EnablePrefetcher", 3);
    t.Choose(Option::Indexing, false);
    w.registry.DeleteKey(kWSearch);
    w.ClearJournal();
    const struct {
        Option option;
        W before, now;
        N notOffered;
    } expected[] = {
        {Option::Trim, W::Off, W::On, N::None},
        {Option::Superfetch, W::Off, W::On, N::None},
        {Option::Prefetcher, W::Off, W::Off, N::AsRecorded},
        {Option::PagingExecutive, W::Off, W::On, N::None},
        {Option::SystemCache, W::NoValue, W::On, N::None},
        {Option::NtfsMemory, W::Off, W::On, N::None},
        {Option::BootDefrag, W::NoValue, W::On, N::None},
        {Option::LayoutIni, W::Off, W::On, N::None},
        {Option::ShortNames, W::Off, W::On, N::None},
        {Option::Indexing, W::Off, W::NoValue, N::NotHere},
        {Option::Hibernation, W::Off, W::On, N::None},
        {Option::SystemRestore, W::Off, W::On, N::None},
        {Option::DefragService, W::Off, W::On, N::None},
        {Option::ClearPageFile, W::Off, W::On, N::None},
    };
    const OriginalSettings settings = t.ReadOriginalSettings();
    EXPECT_EQ(settings.record, RecordOutcome::Kept);
    EXPECT_EQ(settings.capturedAt, L"2026-12-16 10:00:00");
    ASSERT_EQ(settings.options.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const OriginalSetting& s = settings.options[i];
        EXPECT_EQ(s.option, expected[i].option);
        EXPECT_EQ(s.before, expected[i].before) << Info(s.option).property;
        EXPECT_EQ(s.now, expected[i].now) << Info(s.option).property;
        EXPECT_EQ(s.notOffered, expected[i].notOffered) << Info(s.option).property;
    }
    EXPECT_TRUE(w.journal.empty()) << "reads only";

    // Given back, a default the start-up writes where Windows had none is as recorded; a server
    // cannot change system protection.
    ASSERT_EQ(t.RestoreOptions(OptionSet::All()), Tuner::Restored::Changed);
    w.registry.SetDword(kMM, "LargeSystemCache", 0);
    w.registry.SetString(kCurrentVersion, "InstallationType", L"Server");
    Tuner& server = w.Started();
    for (const OriginalSetting& s : server.ReadOriginalSettings().options)
        EXPECT_EQ(s.notOffered, s.option == Option::SystemRestore ? N::NotHere
                                : s.option == Option::Indexing    ? N::NotHere
                                                                  : N::AsRecorded)
            << Info(s.option).property;
}

TEST(OriginalSettings, ADamagedOrMissingRecordOffersNothing) {
    for (bool damaged : {false, true}) {
        Machine w;
        Tuner& t = w.Started();
        if (damaged)
            w.registry.SetRaw(kOwn, "OriginalValues", kRegBinary, B("junk"));
        else
            w.registry.DeleteKey(kOwn);
        const OriginalSettings s = t.ReadOriginalSettings();
        EXPECT_EQ(s.record, damaged ? RecordOutcome::Damaged : RecordOutcome::Missing);
        ASSERT_EQ(s.options.size(), kCatalogue.size());
        for (const OriginalSetting& o : s.options) {
            EXPECT_EQ(o.before, OptionWord::Unknown);
            EXPECT_EQ(o.notOffered, NotOffered::NotRecorded);
        }
        EXPECT_EQ(s.options[1].now, OptionWord::Off) << "what holds now is still read";
    }
}

// The window's way back: once the commands have ended, what was given back is read again (TRIM
// asked afresh), the rest keeps what the window holds, and a restart is asked for as after an apply.
TEST(GiveBack, WhatWentBackIsReadAgainAfterItsCommandsAndAsksForARestartAsAnApply) {
    Machine w;
    TunedEverything(w);
    Tuner& t = w.Started();  // a later run: nothing applied in it
    t.Choose(Option::Prefetcher, false);
    EXPECT_EQ(t.GiveBack(Only(Option::Hibernation), 30000), Tuner::Restored::Changed);
    EXPECT_FALSE(w.Ticked(Option::Hibernation));
    EXPECT_FALSE(t.RestartWanted()) << "hibernation takes effect at once";
    EXPECT_FALSE(w.Ticked(Option::Prefetcher)) << "the window's own choice stays";

    w.ClearJournal();
    OptionSet two = Only(Option::Trim);
    two.Add(Option::Superfetch);
    EXPECT_EQ(t.GiveBack(two, 30000), Tuner::Restored::Changed);
    const std::vector<std::string> order = {
        "cmd /c fsutil behavior set disabledeletenotify 1", "cmd /c sc config SysMain start= delayed-auto",
        "wait commands", "query \"C:\\Windows\\system32\\fsutil.exe\" behavior query DisableDeleteNotify"};
    std::vector<std::string> seen;
    for (const std::string& e : w.journal)
        if (e.rfind("cmd ", 0) == 0 || e.rfind("wait", 0) == 0 || e.rfind("query", 0) == 0) seen.push_back(e);
    EXPECT_EQ(seen, order);
    EXPECT_FALSE(w.Ticked(Option::Trim));
    EXPECT_FALSE(w.Ticked(Option::Superfetch));
    EXPECT_TRUE(t.Choose(Option::Trim, true)) << "TRIM off again can be asked on";
    EXPECT_TRUE(t.RestartWanted());
    // Superfetch on again: its service is started when the program ends, as after an apply.
    w.ClearJournal();
    t.RunExitSteps();
    EXPECT_EQ(w.processes.Commands(), std::vector<std::string>{"/c sc start SysMain"});
}

}  // namespace
}  // namespace korvane::test
