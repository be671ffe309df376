// The storage queries' answers as a device gives them: any bytes, of any length. The first byte
// picks the parser; the rest is the answer, in a buffer exactly its size.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/drive_facts.h"
#include "engine/system_state.h"
#include "fuzz_check.h"

using namespace korvane;

namespace {

// Every query answers with the same bytes: the reader and the verdicts see them in each place.
struct SameAnswer : DriveApi {
    DeviceAnswer answer;
    DeviceAnswer VolumeDiskExtents(wchar_t) override { return answer; }
    DeviceAnswer VolumePartition(wchar_t) override { return answer; }
    DeviceAnswer DiskQuery(std::uint32_t, Query) override { return answer; }
    std::optional<bool> ScheduledOptimisation(long* error) override {
        *error = 0;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    DeviceAnswer a;
    a.bytes.assign(data + 1, data + size);
    a.bytes.shrink_to_fit();
    switch (data[0] % 9) {
        case 0: {
            auto f = ParseDiskExtents(a);
            FUZZ_CHECK(f.Known() != !f.reason.empty());
            if (f.Known()) FUZZ_CHECK(!f.value->empty() && 8 + 24 * f.value->size() <= a.bytes.size());
            break;
        }
        case 1: FUZZ_CHECK(ParsePartitionOffset(a).Known() == (a.bytes.size() >= 16 && a.bytes[15] < 0x80)); break;
        case 2: {
            auto f = ParseDeviceDescriptor(a);
            if (f.Known()) {
                FUZZ_CHECK(a.bytes.size() >= 32);
                for (const Str* s : {&f.value->vendor, &f.value->product, &f.value->revision})
                    FUZZ_CHECK(s->size() < a.bytes.size());
            }
            break;
        }
        case 3: FUZZ_CHECK(!ParseSeekPenalty(a).Known() || a.bytes.size() >= 9); break;
        case 4: FUZZ_CHECK(!ParseTrimSupport(a).Known() || a.bytes.size() >= 9); break;
        case 5: {
            auto f = ParseAccessAlignment(a);
            if (f.Known()) FUZZ_CHECK(f.value->physical >= f.value->logical && f.value->logical >= 512);
            break;
        }
        case 6: FUZZ_CHECK(!ParseNvmeHealth(a).Known() || a.bytes.size() >= 48 + 512); break;
        case 7: FUZZ_CHECK(ParsePredictFailure(a).Known() == (a.bytes.size() >= 4)); break;
        case 8: {
            // The whole reading and its verdicts, on a volume whose every answer is these bytes.
            SameAnswer api;
            api.answer = a;
            const DriveFacts f = ReadDriveFacts(api, L'C');
            SystemState state;
            state.windowsVersion = L"6.3";
            for (const Str& line : DescribeDriveFacts(f, state)) FUZZ_CHECK(!line.empty());
            (void)f.Kind();
            (void)f.AllNvme();
            break;
        }
    }
    return 0;
}
