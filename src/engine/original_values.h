// The system's own values from before the program first changed anything: captured once,
// kept for good under the program's own key, and given back as a registry script.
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
// HKEY_LOCAL_MACHINE, names one twice, or holds a control character in a name.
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

// The computer the way back is for: the script names it, and a server never had its system
// protection value written.
struct RestoreTarget {
    Str computerName;
    bool server = false;
    // Keys of the way back that do not exist now (a service uninstalled since): left out, as the
    // way back never creates a key.
    std::vector<Str> keysGone;
};

// What the way back does, key by key in the order of the capture: every recorded value set again
// as it was, and the values the program created removed. Never a key deleted; a service that did
// not exist at the first start, and anything the program never writes, is not touched.
struct RestoreValue {
    Str name;
    enum class Action { Set, Remove, Unreadable } action = Action::Set;
    std::uint32_t type = kRegNone;  // Set only
    Bytes data;                     // Set only, exactly as recorded
};
struct RestoreKey {
    Str key;  // under HKEY_LOCAL_MACHINE
    std::vector<RestoreValue> values;
};
std::vector<RestoreKey> RestoreSteps(const OriginalRecord& record, bool server);
// The keys of those steps that the registry answers "not found" for now; reads only.
std::vector<Str> KeysGone(RegistryApi& registry, const std::vector<RestoreKey>& steps);

// The registry editor's format, CRLF line ends; Bytes: UTF-16 LE with byte-order mark.
Str RestoreScriptText(const OriginalRecord& record, const RestoreTarget& target);
Bytes RestoreScriptBytes(const OriginalRecord& record, const RestoreTarget& target);

// "Korvane - исходные настройки (NAME).reg", the name made safe for a file name; without a
// computer name, the name without it.
Str RestoreFileName(const Str& computerName);

enum class RestoreFileOutcome {
    Written,     // it was not there: created, open to administrators and SYSTEM only for writing
    Rewritten,   // something else stood under the name (edited, planted, foreign): replaced
    Unchanged,   // byte for byte the script, owned by Administrators or SYSTEM, with the protected rights
    NotWritten,  // could not be written (the old file, if any, is as it was)
};
// Makes the file under RestoreFileName in the working directory this PC's script, as the record
// gives it: compared byte for byte, owner and access rights, and replaced through a temporary file
// when any of them differs. NotWritten leaves whatever stood there: *reason says why.
RestoreFileOutcome SyncRestoreFile(FileApi& files, const OriginalRecord& record, const RestoreTarget& target,
                                   Str* reason = nullptr);

}  // namespace korvane
