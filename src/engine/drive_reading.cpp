#include "engine/drive_reading.h"

namespace korvane {

namespace {

using Target = DriveQueryId::Target;

DriveQueryId Volume(Target target) { return DriveQueryId{target, 0, DriveApi::Query::Device}; }
DriveQueryId Disk(std::uint32_t disk, DriveApi::Query query) { return DriveQueryId{Target::Disk, disk, query}; }
const DriveQueryId kSchedule{Target::Schedule, 0, DriveApi::Query::Device};

DeviceAnswer NoAnswer() { return DeviceAnswer{kErrNoAnswer, {}}; }

// The schedule's answer as the other queries' answers are kept.
DeviceAnswer ScheduleAnswer(std::optional<bool> enabled, long error) {
    if (!enabled) return DeviceAnswer{error ? error : kErrNoAnswer, {}};
    return DeviceAnswer{0, {static_cast<std::uint8_t>(*enabled ? 1 : 0)}};
}
std::optional<bool> ScheduleOf(const DeviceAnswer& a, long* error) {
    *error = a.error;
    if (a.error || a.bytes.size() != 1) {
        if (!a.error) *error = kErrNoAnswer;
        return std::nullopt;
    }
    return a.bytes[0] != 0;
}

// The queries passed on, each answer handed over; once the reading is given up, nothing more is
// asked: every later query has no answer at once.
class Recording : public DriveApi {
public:
    Recording(DriveApi& api, const DriveAnswered& answered) : api_(api), answered_(answered) {}
    DeviceAnswer VolumeDiskExtents(wchar_t letter) override {
        return Pass(Volume(Target::VolumeExtents), [&] { return api_.VolumeDiskExtents(letter); });
    }
    DeviceAnswer VolumePartition(wchar_t letter) override {
        return Pass(Volume(Target::VolumePartition), [&] { return api_.VolumePartition(letter); });
    }
    DeviceAnswer DiskQuery(std::uint32_t disk, Query query) override {
        return Pass(Disk(disk, query), [&] { return api_.DiskQuery(disk, query); });
    }
    std::optional<bool> ScheduledOptimisation(long* error) override {
        const DeviceAnswer a = Pass(kSchedule, [&] {
            long e = 0;
            const std::optional<bool> enabled = api_.ScheduledOptimisation(&e);
            return ScheduleAnswer(enabled, e);
        });
        return ScheduleOf(a, error);
    }

private:
    template <class Ask> DeviceAnswer Pass(const DriveQueryId& id, Ask ask) {
        if (stopped_) return NoAnswer();
        DeviceAnswer a = ask();
        if (!answered_(id, a)) {
            stopped_ = true;
            return NoAnswer();
        }
        return a;
    }
    DriveApi& api_;
    const DriveAnswered& answered_;
    bool stopped_ = false;
};

// The answers given back as they were; a query without one has no answer.
class Replay : public DriveApi {
public:
    explicit Replay(const DriveAnswers& answers) : answers_(answers) {}
    DeviceAnswer VolumeDiskExtents(wchar_t) override { return Find(Volume(Target::VolumeExtents)); }
    DeviceAnswer VolumePartition(wchar_t) override { return Find(Volume(Target::VolumePartition)); }
    DeviceAnswer DiskQuery(std::uint32_t disk, Query query) override { return Find(Disk(disk, query)); }
    std::optional<bool> ScheduledOptimisation(long* error) override { return ScheduleOf(Find(kSchedule), error); }

private:
    DeviceAnswer Find(const DriveQueryId& id) const {
        for (const auto& [asked, answer] : answers_.answers)
            if (asked == id) return answer;
        return NoAnswer();
    }
    const DriveAnswers& answers_;
};

class EndedReading : public DriveReading {
public:
    explicit EndedReading(DriveAnswers answers) : answers_(std::move(answers)) { answers_.ended = true; }
    bool Wait(unsigned) override { return true; }
    DriveAnswers Answers() override { return answers_; }

private:
    DriveAnswers answers_;
};

std::optional<wchar_t> LetterOf(const Str& windowsDirectory) {
    const wchar_t letter = windowsDirectory.empty() ? 0 : windowsDirectory[0];
    const bool lettered = ((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z')) &&
                          windowsDirectory.size() >= 2 && windowsDirectory[1] == L':';
    if (!lettered) return std::nullopt;
    return static_cast<wchar_t>(letter & ~0x20);
}

}  // namespace

void AskDriveQueries(DriveApi& api, wchar_t driveLetter, const DriveAnswered& answered) {
    Recording recording(api, answered);
    ReadDriveFacts(recording, driveLetter);
}

DriveFacts DriveFactsFrom(wchar_t driveLetter, const DriveAnswers& answers) {
    Replay replay(answers);
    return ReadDriveFacts(replay, driveLetter);
}

std::unique_ptr<DriveReading> DriveApi::StartReading(wchar_t driveLetter, unsigned, std::function<void()> ended) {
    DriveAnswers answers;
    AskDriveQueries(*this, driveLetter, [&answers](const DriveQueryId& id, const DeviceAnswer& a) {
        answers.answers.emplace_back(id, a);
        return true;
    });
    auto reading = std::make_unique<EndedReading>(std::move(answers));
    if (ended) ended();
    return reading;
}

SystemDriveReading::SystemDriveReading(DriveApi& api, const Str& windowsDirectory, std::function<void()> ended) {
    if (const std::optional<wchar_t> letter = LetterOf(windowsDirectory)) {
        letter_ = *letter;
        reading_ = api.StartReading(letter_, kDriveReadingDeadlineMs, std::move(ended));
    }
}

bool SystemDriveReading::Wait(unsigned timeoutMs) { return !reading_ || reading_->Wait(timeoutMs); }

DriveFacts SystemDriveReading::Facts() {
    if (!reading_) {
        DriveFacts f;
        f.disksReason = L"папка Windows не на диске с буквой";
        f.partitionOffset = Fact<std::uint64_t>::Unknown(f.disksReason);
        f.scheduledTask = Fact<ScheduledTask>::Unknown(f.disksReason);
        return f;
    }
    return DriveFactsFrom(letter_, reading_->Answers());
}

DriveFacts ReadSystemDriveFacts(DriveApi& api, const Str& windowsDirectory) {
    SystemDriveReading reading(api, windowsDirectory);
    reading.Wait(kDriveReadingDeadlineMs);
    return reading.Facts();
}

}  // namespace korvane
