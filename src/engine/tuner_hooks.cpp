// The special cases no catalogue row can say, each in one place: TRIM (its query started and its
// answer read), the Superfetch service, Layout.ini and the defragmentation service with its
// scheduled-defragmentation action.
#include "engine/registry.h"
#include "engine/trim.h"
#include "engine/tuner.h"

namespace korvane {

namespace {
constexpr unsigned kTrimQueryTimeoutMs = 30000;
constexpr size_t kTrimQueryMaxBytes = 64 * 1024;
}  // namespace

// fsutil by its full path, no command interpreter between: the answer comes back through a pipe.
void Tuner::StartTrimQuery() {
    trimQueryStarted_ = true;
    Str sys = platform.system.SystemDirectory();
    if (sys.empty()) return;
    Str fsutil = sys + L"\\fsutil.exe";
    trimQuery_ = platform.processes.StartCaptured(fsutil, L"\"" + fsutil + L"\" " + commands::TrimQueryArguments, sys,
                                                  kTrimQueryTimeoutMs, kTrimQueryMaxBytes);
}

// False: the option is read as its row says.
bool Tuner::ReadByHook(const OptionInfo& row) {
    if (row.hook != OptionHook::Trim) return false;
    ReadTrim(row);
    return true;
}

// TRIM: fsutil's answer, collected now; no answer counts as off for the box, and as unknown.
void Tuner::ReadTrim(const OptionInfo& row) {
    if (!trimQueryStarted_) StartTrimQuery();
    std::optional<Bytes> out;
    if (trimQuery_) {
        out = trimQuery_->Collect();
        trimQuery_.reset();
    }
    state_.trimAnswer = out ? SplitLines(TrimOutputText(*out)) : std::vector<Str>{};
    const Str first = state_.trimAnswer.empty() ? Str() : state_.trimAnswer[0];
    state_.trimOn = TrimLineSaysOn(first);
    state_.trimKnown = TrimLineIsAnswer(first);
    plan_.ticked.Set(row.option, state_.trimOn);
}

// TRIM is only ever turned on; found on, it stays on: asking it off would switch nothing off anyway.
bool Tuner::OnlyTurnedOn(const OptionInfo& row) const { return row.hook == OptionHook::Trim; }
bool Tuner::StaysOn(const OptionInfo& row) const { return OnlyTurnedOn(row) && state_.trimOn; }

// Whether the option is in force on the system now: TRIM as fsutil answered (or apply turned it
// on), any other as read or applied.
bool Tuner::InForce(const OptionInfo& row) const {
    return OnlyTurnedOn(row) ? state_.trimOn : plan_.Ticked(row.option);
}

void Tuner::AfterReading(const OptionInfo& row, bool writes) {
    const bool on = plan_.Ticked(row.option);
    switch (row.hook) {
        case OptionHook::SysMain:
            // Superfetch off in the registry: its service is made to agree.
            if (on && writes) {
                RegistryKey reg(platform.registry);
                reg.OpenKey(keys::SysMain, true);
                reg.WriteInteger(L"Start", 4);
                reg.CloseKey();
                RunHiddenCommand(commands::StopSysMain);
            }
            break;
        case OptionHook::DefragService:
            if (!on) break;
            state_.defragScheduleOffered = false;
            if (writes && state_.Available(row.option)) RunHiddenCommand(commands::StopDefrag);
            break;
        default: break;
    }
}

// False: the option is left as it is.
bool Tuner::BeforeApplying(const OptionInfo& row, bool on) {
    switch (row.hook) {
        // Only ever turned on, and only while it is not.
        case OptionHook::Trim: return on && !state_.trimOn;
        case OptionHook::LayoutIni: {
            // The file lives in the Windows directory's Prefetch folder, wherever Windows is. Without
            // a Windows directory there is none to delete: a bare \Prefetch path would hit the
            // current drive.
            const Str win = WindowsDirectory();
            if (on && !win.empty()) platform.files.DeleteFile(win + L"\\Prefetch\\Layout.ini");
            return true;
        }
        default: return true;
    }
}

void Tuner::AfterWriting(const OptionInfo& row, bool on, RegistryKey& key) {
    if (row.hook == OptionHook::LayoutIni && on) key.DeleteValue(L"LayoutFilePath");
}

void Tuner::AfterApplying(const OptionInfo& row, bool on) {
    switch (row.hook) {
        case OptionHook::Trim:
            state_.trimOn = state_.trimKnown = true;
            plan_.needsRestart.Add(row.option);
            plan_.pendingChanges = true;
            break;
        // The service follows the value: stopped now, or started again when the program ends.
        case OptionHook::SysMain: startSysMainOnExit_ = !on; break;
        case OptionHook::DefragService: state_.defragScheduleOffered = !on; break;
        default: break;
    }
}

// Read again after the way back: the service and the scheduled-defragmentation action follow the
// value given back, as after an apply.
void Tuner::AfterGivingBack(const OptionInfo& row) {
    const bool on = plan_.Ticked(row.option);
    switch (row.hook) {
        case OptionHook::SysMain: startSysMainOnExit_ = !on; break;
        case OptionHook::DefragService: state_.defragScheduleOffered = !on; break;
        default: break;
    }
}

}  // namespace korvane
