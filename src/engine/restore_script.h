// The way back from the record: what it puts back and removes, as the registry editor's script,
// and the script's file in the working folder kept this PC's.
#pragma once
#include <vector>
#include "engine/original_values.h"

namespace korvane {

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
