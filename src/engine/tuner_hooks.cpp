// The special cases no catalogue row can say, each in one place: TRIM, the Superfetch service,
// Layout.ini and the defragmentation service with its scheduled-defragmentation action.
#include "engine/registry.h"
#include "engine/trim.h"
#include "engine/tuner.h"

namespace korvane {

// TRIM: fsutil's answer, collected now; no answer counts as off.
void Tuner::ReadTrim(const OptionInfo& row) {
    if (!trimQueryStarted_) StartTrimQuery();
    std::optional<Bytes> out;
    if (trimQuery_) {
        out = trimQuery_->Collect();
        trimQuery_.reset();
    }
    state_.trimAnswer = out ? SplitLines(TrimOutputText(*out)) : std::vector<Str>{};
    state_.trimOn = TrimLineSaysOn(state_.trimAnswer.empty() ? Str() : state_.trimAnswer[0]);
    if (state_.trimOn) plan_.ticked.Add(row.option);
}

// TRIM found on stays on: asking it off would switch nothing off anyway.
bool Tuner::StaysOn(const OptionInfo& row) const { return row.hook == OptionHook::Trim && state_.trimOn; }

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
            state_.trimOn = true;
            plan_.needsRestart.Add(row.option);
            plan_.pendingChanges = true;
            break;
        // The service follows the value: stopped now, or started again when the program ends.
        case OptionHook::SysMain: startSysMainOnExit_ = !on; break;
        case OptionHook::DefragService: state_.defragScheduleOffered = !on; break;
        default: break;
    }
}

}  // namespace korvane
