#include "fake_drives.h"

#include <thread>

namespace korvane::test {

namespace answers {

void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

namespace {
void PutU64(Bytes& b, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
DeviceAnswer Versioned(std::size_t size) {
    DeviceAnswer a;
    a.bytes.assign(size, 0);
    PutU32(a.bytes, 0, static_cast<std::uint32_t>(size));  // Version: the structure's size
    PutU32(a.bytes, 4, static_cast<std::uint32_t>(size));
    return a;
}
}  // namespace

DeviceAnswer Error(long code) { return DeviceAnswer{code, {}}; }

DeviceAnswer Extents(const std::vector<std::uint32_t>& disks) {
    DeviceAnswer a;
    a.bytes.assign(8 + 24 * disks.size(), 0);
    PutU32(a.bytes, 0, static_cast<std::uint32_t>(disks.size()));
    for (std::size_t i = 0; i < disks.size(); ++i) {
        PutU32(a.bytes, 8 + 24 * i, disks[i]);
        PutU64(a.bytes, 8 + 24 * i + 8, 1048576);
        PutU64(a.bytes, 8 + 24 * i + 16, 100ull << 30);
    }
    return a;
}

DeviceAnswer Partition(std::uint64_t startingOffset) {
    DeviceAnswer a;
    a.bytes.assign(144, 0);
    PutU32(a.bytes, 0, 1);  // PARTITION_STYLE_GPT
    PutU64(a.bytes, 8, startingOffset);
    PutU64(a.bytes, 16, 100ull << 30);
    PutU32(a.bytes, 24, 3);  // PartitionNumber
    return a;
}

DeviceAnswer Device(BusType bus, const std::string& vendor, const std::string& product, const std::string& revision) {
    DeviceAnswer a = Versioned(40);
    auto add = [&a](const std::string& s, std::size_t field) {
        if (s.empty()) return;
        PutU32(a.bytes, field, static_cast<std::uint32_t>(a.bytes.size()));
        a.bytes.insert(a.bytes.end(), s.begin(), s.end());
        a.bytes.push_back(0);
    };
    add(vendor, 12);
    add(product, 16);
    add(revision, 20);
    PutU32(a.bytes, 4, static_cast<std::uint32_t>(a.bytes.size()));
    PutU32(a.bytes, 28, static_cast<std::uint32_t>(bus));
    return a;
}

DeviceAnswer SeekPenalty(bool incurs) {
    DeviceAnswer a = Versioned(12);
    a.bytes[8] = incurs;
    return a;
}

DeviceAnswer Trim(bool enabled) {
    DeviceAnswer a = Versioned(12);
    a.bytes[8] = enabled;
    return a;
}

DeviceAnswer Alignment(std::uint32_t logical, std::uint32_t physical) {
    DeviceAnswer a = Versioned(28);
    PutU32(a.bytes, 8, 64);
    PutU32(a.bytes, 16, logical);
    PutU32(a.bytes, 20, physical);
    return a;
}

DeviceAnswer NvmeHealth(const Health& h) {
    DeviceAnswer a = Versioned(8 + 40 + 512);
    PutU32(a.bytes, 8, 3);        // ProtocolTypeNvme
    PutU32(a.bytes, 12, 2);       // NVMeDataTypeLogPage
    PutU32(a.bytes, 16, 2);       // the health log
    PutU32(a.bytes, 8 + 16, 40);  // ProtocolDataOffset, from STORAGE_PROTOCOL_SPECIFIC_DATA
    PutU32(a.bytes, 8 + 20, 512);
    const std::size_t log = 48;
    a.bytes[log] = h.warning;
    a.bytes[log + 1] = static_cast<std::uint8_t>(h.kelvin);
    a.bytes[log + 2] = static_cast<std::uint8_t>(h.kelvin >> 8);
    a.bytes[log + 3] = h.spare;
    a.bytes[log + 4] = h.threshold;
    a.bytes[log + 5] = h.used;
    PutU64(a.bytes, log + 48, h.unitsWritten);
    PutU64(a.bytes, log + 128, h.hours);
    PutU64(a.bytes, log + 160, h.mediaErrors);
    return a;
}

DeviceAnswer PredictFailure(bool predicted) {
    DeviceAnswer a;
    a.bytes.assign(516, 0);
    PutU32(a.bytes, 0, predicted);
    return a;
}

}  // namespace answers

using namespace answers;

void FakeDrives::NvmeSsd(const Health& health) {
    extents = Extents({0});
    partition = Partition(1048576);
    disks[{0, Query::Device}] = Device(BusType::Nvme, "", "Samsung SSD 980 1TB", "1B4QFXO7");
    disks[{0, Query::SeekPenalty}] = SeekPenalty(false);
    disks[{0, Query::Trim}] = Trim(true);
    disks[{0, Query::AccessAlignment}] = Alignment(512, 512);
    disks[{0, Query::NvmeHealth}] = NvmeHealth(health);
    scheduled = true;
}

void FakeDrives::SataSsd(bool trim) {
    extents = Extents({0});
    partition = Partition(1048576);
    disks[{0, Query::Device}] = Device(BusType::Sata, "", "KINGSTON SA400S37240G", "S1Z40102");
    disks[{0, Query::SeekPenalty}] = SeekPenalty(false);
    disks[{0, Query::Trim}] = Trim(trim);
    disks[{0, Query::AccessAlignment}] = Alignment(512, 4096);
    disks[{0, Query::PredictFailure}] = PredictFailure(false);
    scheduled = true;
}

void FakeDrives::HardDisk() {
    extents = Extents({0});
    partition = Partition(1048576);
    disks[{0, Query::Device}] = Device(BusType::Sata, "", "WDC WD10EZEX-08WN4A0", "01.01A01");
    disks[{0, Query::SeekPenalty}] = SeekPenalty(true);
    disks[{0, Query::Trim}] = Trim(false);
    disks[{0, Query::AccessAlignment}] = Alignment(512, 4096);
    disks[{0, Query::PredictFailure}] = PredictFailure(false);
    scheduled = true;
}

struct FakeDrives::Run {
    unsigned deadline = 0;
    std::function<void()> ended;
    DriveAnswers answers;  // under the mutex, as the platform keeps them under its lock
    bool blocked = false, givenUp = false;
    std::thread worker;
};

namespace {
thread_local FakeDrives::Run* workerRun = nullptr;  // the reading this thread works for
}  // namespace

class FakeReading : public DriveReading {
public:
    FakeReading(FakeDrives& drives, std::shared_ptr<FakeDrives::Run> run) : drives_(drives), run_(std::move(run)) {}
    ~FakeReading() override {
        {
            std::lock_guard<std::mutex> lock(drives_.mutex_);
            if (!run_->answers.ended) run_->givenUp = run_->answers.ended = true;
        }
        drives_.changed_.notify_all();
        drives_.Join(*run_);
    }
    bool Wait(unsigned timeoutMs) override {
        std::unique_lock<std::mutex> lock(drives_.mutex_);
        drives_.changed_.wait(lock, [this] { return run_->answers.ended || run_->blocked; });
        if (run_->answers.ended || timeoutMs < run_->deadline) return run_->answers.ended;
        lock.unlock();
        drives_.GiveUp(*run_);
        return true;
    }
    DriveAnswers Answers() override {
        std::lock_guard<std::mutex> lock(drives_.mutex_);
        return run_->answers;
    }

private:
    FakeDrives& drives_;
    std::shared_ptr<FakeDrives::Run> run_;
};

FakeDrives::~FakeDrives() {
    for (auto& run : runs_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            run->givenUp = run->answers.ended = true;
        }
        changed_.notify_all();
        Join(*run);
    }
}

DeviceAnswer FakeDrives::Ask(const std::string& query, const DeviceAnswer& answer) {
    std::unique_lock<std::mutex> lock(mutex_);
    asked.push_back(query);
    Run* run = workerRun;
    if (!hang.count(query) || !run) return answer;
    run->blocked = true;
    changed_.notify_all();
    changed_.wait(lock, [run] { return run->givenUp; });
    run->blocked = false;
    ++cancelled;
    return answers::Error(995);  // ERROR_OPERATION_ABORTED: CancelSynchronousIo
}

DeviceAnswer FakeDrives::VolumeDiskExtents(wchar_t driveLetter) {
    return Ask("extents " + std::string(1, static_cast<char>(driveLetter)), extents);
}

DeviceAnswer FakeDrives::VolumePartition(wchar_t driveLetter) {
    return Ask("partition " + std::string(1, static_cast<char>(driveLetter)), partition);
}

DeviceAnswer FakeDrives::DiskQuery(std::uint32_t disk, Query query) {
    auto it = disks.find({disk, query});
    return Ask("disk " + std::to_string(disk) + " " + std::to_string(static_cast<int>(query)),
               it == disks.end() ? Error(1) : it->second);
}

std::optional<bool> FakeDrives::ScheduledOptimisation(long* error) {
    const DeviceAnswer a = Ask("schedule", DeviceAnswer{});
    *error = a.error ? a.error : scheduled ? 0 : scheduledError;
    return a.error ? std::nullopt : scheduled;
}

std::unique_ptr<DriveReading> FakeDrives::StartReading(wchar_t driveLetter, unsigned deadlineMs,
                                                       std::function<void()> ended) {
    auto run = std::make_shared<Run>();
    run->deadline = deadlineMs;
    run->ended = std::move(ended);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        deadlines.push_back(deadlineMs);
        runs_.push_back(run);
    }
    run->worker = std::thread([this, r = run.get(), driveLetter] {
        workerRun = r;
        AskDriveQueries(*this, driveLetter, [this, r](const DriveQueryId& id, const DeviceAnswer& a) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (r->givenUp) return false;
            r->answers.answers.emplace_back(id, a);
            return true;
        });
        bool endedNow = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            endedNow = !r->answers.ended;
            r->answers.ended = true;
        }
        changed_.notify_all();
        if (endedNow && r->ended) r->ended();
    });
    return std::make_unique<FakeReading>(*this, run);
}

void FakeDrives::GiveUp(Run& run) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (run.answers.ended) return;
        run.givenUp = run.answers.ended = true;
    }
    changed_.notify_all();
    if (run.ended) run.ended();
    Join(run);
}

void FakeDrives::Join(Run& run) {
    if (run.worker.joinable() && run.worker.get_id() != std::this_thread::get_id()) run.worker.join();
}

void FakeDrives::PassDeadline() {
    std::shared_ptr<Run> run;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!runs_.empty()) run = runs_.back();
    }
    if (run) GiveUp(*run);
}

bool FakeDrives::Blocked() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (runs_.empty()) return false;
    Run& run = *runs_.back();
    changed_.wait(lock, [&run] { return run.answers.ended || run.blocked; });
    return run.blocked;
}

}  // namespace korvane::test
