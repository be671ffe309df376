#include "cli/event_source.h"

#include "engine/codec.h"
#include "engine/registry.h"

namespace korvane {

const wchar_t* const kEventSourceKey = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Korvane";
const wchar_t* const kEventMessageFile = L"%SystemRoot%\\System32\\EventCreate.exe";

bool RegisterEventLogSource(RegistryApi& registry) {
    RegistryKey reg(registry);
    if (reg.OpenKeyReadOnly(kEventSourceKey)) return false;
    try {
        reg.OpenKey(kEventSourceKey, true);
        Bytes file;
        PutUtf16(file, kEventMessageFile);
        PutUtf16Unit(file, 0);
        reg.WriteRaw(L"EventMessageFile", kRegExpandSz, file);
        reg.WriteInteger(L"TypesSupported", 7);  // errors, warnings, information
        reg.WriteInteger(L"CustomSource", 1);    // as eventcreate marks the sources it registers
        return true;
    } catch (const Exception&) {
        return false;  // without the source the events still arrive, only less readable
    }
}

}  // namespace korvane
