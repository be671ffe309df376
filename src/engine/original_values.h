// The system's own values from before the program first changed anything: what is captured,
// the record's format, and the record kept for good under the program's own key.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>
#include "engine/platform.h"

namespace korvane {

enum class ValueState { Present, Absent, Unreadable };

struct OriginalValue {
    RootKey root = RootKey::LocalMachine;
    Str key;  // no leading backslash
    Str name;
    ValueState state = ValueState::Absent;
    std::uint32_t type = kRegNone;  // Present only
    Bytes data;                     // Present only, exactly as stored
};

struct OriginalKey {
    RootKey root = RootKey::LocalMachine;
    Str path;
    bool existed = true;  // false only when the registry answered "not found"
};

struct OriginalRecord {
    Str capturedAt;
    std::vector<OriginalValue> values;
    std::vector<OriginalKey> keys;  // every key of a value and its ancestors, parents first
};

// What the way back does with a value that did not exist at the first start.
enum class WhenAbsent {
    LeftOut,           // the program never creates it: whatever is there now is not its doing
    Removed,           // the program (or a command it starts) creates it: "name"=-
    RemovedOffServer,  // the same, except on a server, where the program never writes it: left out there
};

struct CaptureSpot {
    const wchar_t* key;  // under HKEY_LOCAL_MACHINE
    const wchar_t* name;
    WhenAbsent absent;
};

// Everything the program, or a command it starts, can change; storage-driver values are left out.
std::vector<CaptureSpot> CaptureList();

extern const wchar_t* const kOwnKey;           // SOFTWARE\Korvane
extern const wchar_t* const kRecordValue;      // "OriginalValues", REG_MULTI_SZ
extern const wchar_t* const kCapturedAtValue;  // "CapturedAt", REG_SZ
extern const wchar_t* const kRecordMark;       // first item of the record
constexpr std::uint32_t kMaxCapturedValueBytes = 64 * 1024;
constexpr std::uint32_t kMaxRecordBytes = 1024 * 1024;

// Reads only; the 64-bit view.
OriginalRecord Capture(RegistryApi& registry, const Str& capturedAt = Str());

// The record as the data of a REG_MULTI_SZ value, and back; nullopt for anything of another shape,
// and for a record that names anything but the captured places and their keys under
// HKEY_LOCAL_MACHINE, names one twice, holds a control character in a name, or holds a value
// whose key it does not list.
Bytes SerialiseRecord(const OriginalRecord& record);
std::optional<OriginalRecord> ParseRecord(std::uint32_t type, const Bytes& data);

enum class RecordOutcome {
    Stored,     // none was there: captured now and stored
    Kept,       // a readable record was there and is returned unchanged
    Damaged,    // something is there that cannot be read: left as it is, no record
    NotStored,  // none was there, captured, but the store failed; the record is returned
    Missing,    // none is there, and none was captured (only reading it)
};
struct KeptRecord {
    RecordOutcome outcome = RecordOutcome::Damaged;
    std::optional<OriginalRecord> record;
};

// The record of the first run on this machine: read it, or capture and store it when none is there.
// Never replaces anything already under kRecordValue.
KeptRecord KeepOriginalValues(RegistryApi& registry, const Str& capturedAt);
// The record as it is, read only: Kept, Damaged or Missing.
KeptRecord ReadOriginalValues(RegistryApi& registry);

// A value as it stands now, within the capture's read limit; nullopt when it is missing.
struct StoredValue {
    std::uint32_t type = kRegNone;
    Bytes data;
};
// kErrSuccess with the value, kErrFileNotFound, or another error (over the limit, unreadable).
long ReadValue(RegistryApi& registry, const Str& key, const Str& name, StoredValue* out);

// The text with every control character a blank: tabs and line breaks would break a field of the
// record or a comment line of the script.
Str OneLine(const Str& s);
// A value's place as the registry compares names: without regard to ASCII case.
Str PlaceId(const Str& key, const Str& name);

}  // namespace korvane
