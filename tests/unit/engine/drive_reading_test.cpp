// Windows' scheduled optimisation as it really stands, and a reading of the drive facts that a
// query never answers: the deadline ends it, what answered is kept, the rest is "нет ответа".
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/drive_reading.h"
#include "machine.h"

namespace korvane::test {
namespace {

std::string ScheduleLine(const DriveFacts& f, const SystemState& state) {
    for (const Str& l : DescribeDriveFacts(f, state))
        if (l.rfind(L"Оптимизация дисков", 0) == 0) return Narrow(l);
    return "";
}

// The machine's start reads the version and the service; the drive answers the task's flag.
TEST(ScheduledOptimisation, ThreeHonestStatesFromTheMachine) {
    const std::string prefix = "Оптимизация дисков Windows по расписанию: ";
    struct Case {
        const char* what;
        std::function<void(Machine&)> arrange;
        ScheduledOptimisation::State state;
        const char* words;
    };
    const std::vector<Case> cases = {
        {"both on, Windows 8.1", [](Machine&) {}, ScheduledOptimisation::State::Runs,
         "выполняется: задача ScheduledDefrag включена, служба defragsvc не отключена"},
        {"Windows 7: no retrim, whatever the task",
         [](Machine& m) { m.registry.SetString(kCurrentVersion, "CurrentVersion", L"6.1"); },
         ScheduledOptimisation::State::NotOnThisWindows,
         "нет в этой Windows: в Windows 7 нет ReTrim, её еженедельная задача только дефрагментирует"},
        {"task on, defragsvc disabled", [](Machine& m) { m.registry.SetDword(kDefrag, "Start", 4); },
         ScheduledOptimisation::State::CannotRun, "не может выполняться: служба defragsvc отключена"},
        {"task disabled", [](Machine& m) { m.drives.scheduled = false; }, ScheduledOptimisation::State::CannotRun,
         "не может выполняться: задача ScheduledDefrag отключена"},
        {"both off, each named",
         [](Machine& m) {
             m.drives.scheduled = false;
             m.registry.SetDword(kDefrag, "Start", 4);
         },
         ScheduledOptimisation::State::CannotRun,
         "не может выполняться: задача ScheduledDefrag отключена, служба defragsvc отключена"},
        {"no defragsvc", [](Machine& m) { m.registry.DeleteKey(kDefrag); }, ScheduledOptimisation::State::CannotRun,
         "не может выполняться: службы defragsvc нет"},
        {"no task", [](Machine& m) { m.drives.scheduled = std::nullopt; }, ScheduledOptimisation::State::CannotRun,
         "не может выполняться: задачи ScheduledDefrag нет"},
        {"task unreadable",
         [](Machine& m) {
             m.drives.scheduled = std::nullopt;
             m.drives.scheduledError = static_cast<long>(0x80070005);
         },
         ScheduledOptimisation::State::Unknown, "неизвестно (ошибка Windows (код 0x80070005))"},
        {"task unreadable, defragsvc disabled: cannot run all the same",
         [](Machine& m) {
             m.drives.scheduled = std::nullopt;
             m.drives.scheduledError = static_cast<long>(0x80070005);
             m.registry.SetDword(kDefrag, "Start", 4);
         },
         ScheduledOptimisation::State::CannotRun, "не может выполняться: служба defragsvc отключена"},
    };
    for (const Case& c : cases) {
        Machine m;
        m.drives.NvmeSsd();
        c.arrange(m);
        Tuner& t = m.Started();
        const DriveFacts f = ReadDriveFacts(m.drives, L'C');
        EXPECT_EQ(ScheduledOptimisationOf(f, t.state()).state, c.state) << c.what;
        EXPECT_EQ(ScheduleLine(f, t.state()), prefix + c.words) << c.what;
        // The check without writes (/verify, /report, /dsc) reads the same.
        t.CheckState();
        EXPECT_EQ(ScheduleLine(f, t.state()), prefix + c.words) << c.what;
    }
}

// The service as applied, not as read: ticking "Отключить службу дефрагментации" and applying
// stops the schedule; clearing it and applying lets it run again.
TEST(ScheduledOptimisation, FollowsTheDefragmentationServiceAsApplied) {
    Machine m;
    m.drives.NvmeSsd();
    Tuner& t = m.Started();
    const DriveFacts f = ReadDriveFacts(m.drives, L'C');
    t.Choose(Option::DefragService, true);
    EXPECT_EQ(ScheduledOptimisationOf(f, t.state()).state, ScheduledOptimisation::State::Runs) << "not applied yet";
    ASSERT_TRUE(m.Apply());
    EXPECT_TRUE(ScheduledOptimisationOf(f, t.state()).serviceDisabled);
    t.Choose(Option::DefragService, false);
    ASSERT_TRUE(m.Apply());
    EXPECT_EQ(ScheduledOptimisationOf(f, t.state()).state, ScheduledOptimisation::State::Runs);
}

std::vector<std::string> Lines(const DriveFacts& f) {
    SystemState s;
    s.windowsVersion = L"6.3";
    std::vector<std::string> out;
    for (const Str& l : DescribeDriveFacts(f, s)) out.push_back(Narrow(l));
    return out;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A query that never returns, at each place a reading can be held up: the reading ends at its
// deadline, the pending query is cancelled, what answered before is kept and each fact not
// answered is unknown for that reason. The reading runs on its own thread: the caller waits only
// as long as it chooses to.
TEST(DriveReading, AQueryThatNeverReturnsEndsAtTheDeadline) {
    const std::string noAnswer = "неизвестно (нет ответа за 10 с)";
    struct Case {
        const char* hang;
        std::vector<std::string> lines;  // all of them present
    };
    const std::vector<Case> cases = {
        {"extents C",
         {"Диски тома Windows C: " + noAnswer, "Выравнивание раздела: " + noAnswer,
          "Оптимизация дисков Windows по расписанию: " + noAnswer}},
        {"disk 0 4",  // the NVMe health log
         {"Диск 0: Samsung SSD 980 1TB, прошивка 1B4QFXO7, шина NVMe", "Износ и здоровье: " + noAnswer,
          "Раздел выровнен (смещение 1 МБ)", "Оптимизация дисков Windows по расписанию: " + noAnswer}},
        {"schedule",
         {"Износ: 3 % ресурса по оценке накопителя (Windows показывает оставшийся срок службы: 97 %)",
          "Раздел выровнен (смещение 1 МБ)", "Оптимизация дисков Windows по расписанию: " + noAnswer}},
    };
    for (const Case& c : cases) {
        FakeDrives d;
        d.NvmeSsd();
        d.hang = {c.hang};
        SystemDriveReading reading(d, L"C:\\Windows");
        EXPECT_FALSE(reading.Wait(250)) << c.hang << ": a glance does not reach the deadline";
        EXPECT_TRUE(d.Blocked()) << c.hang;
        EXPECT_EQ(d.cancelled, 0) << c.hang;
        d.PassDeadline();
        EXPECT_TRUE(reading.Wait(0)) << c.hang;
        EXPECT_EQ(d.cancelled, 1) << c.hang;
        EXPECT_EQ(d.asked.back(), c.hang) << c.hang << ": nothing is asked after the deadline";
        EXPECT_EQ(d.deadlines, std::vector<unsigned>{kDriveReadingDeadlineMs}) << c.hang;
        const auto lines = Lines(reading.Facts());
        for (const std::string& l : c.lines) EXPECT_TRUE(HasLine(lines, l)) << c.hang << ": " << l;
    }
}

// The runs without a window wait for the facts at most the deadline, then go on with them.
TEST(DriveReading, AWaitAsLongAsTheDeadlineGoesOnWithoutTheAnswer) {
    FakeDrives d;
    d.HardDisk();
    d.hang = {"schedule"};
    const DriveFacts f = ReadSystemDriveFacts(d, L"C:\\Windows");
    EXPECT_EQ(d.cancelled, 1);
    EXPECT_EQ(f.Kind(), DriveKind::Rotating);  // what answered in time counts
    EXPECT_EQ(f.scheduledTask.reason, L"нет ответа за 10 с");
    // A reading that every query answers ends by itself, with everything known.
    FakeDrives quick;
    quick.NvmeSsd();
    SystemDriveReading reading(quick, L"C:\\Windows");
    EXPECT_TRUE(reading.Wait(0xFFFFFFFF));
    EXPECT_EQ(reading.Facts().scheduledTask.value, ScheduledTask::Enabled);
    EXPECT_EQ(quick.cancelled, 0);
}

// Dropped while it runs, a reading is given up: the worker is released, and nothing of it is told.
TEST(DriveReading, ADroppedReadingIsGivenUpWithoutItsEnd) {
    FakeDrives d;
    d.NvmeSsd();
    d.hang = {"disk 0 0"};
    int ended = 0;
    {
        SystemDriveReading reading(d, L"C:\\Windows", [&ended] { ++ended; });
        EXPECT_TRUE(d.Blocked());
    }
    EXPECT_EQ(d.cancelled, 1);
    EXPECT_EQ(ended, 0);
    // Without a drive letter nothing is asked, and the reading has ended.
    FakeDrives none;
    SystemDriveReading unlettered(none, L"\\\\server\\share\\Windows", [&ended] { ++ended; });
    EXPECT_TRUE(unlettered.Wait(0));
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(unlettered.Facts().disksReason, L"папка Windows не на диске с буквой");
}

}  // namespace
}  // namespace korvane::test
