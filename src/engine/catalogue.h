// The fourteen options: which registry value, service or command stands behind each box.
#pragma once
#include <array>
#include <cstdint>
#include "engine/text.h"

namespace korvane {

// In the order the boxes stand on the window, top to bottom (also the snapshot order).
enum class Option {
    Trim,
    Superfetch,
    Prefetcher,
    PagingExecutive,
    SystemCache,
    NtfsMemory,
    BootDefrag,
    LayoutIni,
    ShortNames,
    Indexing,
    Hibernation,
    SystemRestore,
    DefragService,
    ClearPageFile,
};
constexpr int kOptionCount = 14;

enum class ValueKind { None, Dword, String };

struct OptionInfo {
    Option option;
    const wchar_t* caption;
    const wchar_t* key;  // under HKEY_LOCAL_MACHINE; null for command-only options
    const wchar_t* value;
    ValueKind kind;
    bool createdWhenMissing;  // the state reading writes missingDefault when the value is absent
    std::int32_t missingDefault;
    std::int32_t tickedWhen;  // the value that ticks the box
    std::int32_t applyTicked, applyCleared;
    const wchar_t* tickedText;  // string options: the text that ticks / is written
    const wchar_t* clearedText;
    bool restart;            // a change leads to the restart prompt
    const wchar_t* jumpKey;  // the key as the registry editor is sent to it, where spelled otherwise
};

extern const std::array<OptionInfo, kOptionCount> kCatalogue;

// A set of options, such as those changed since the last apply.
class OptionSet {
public:
    static OptionSet All() {
        OptionSet s;
        s.bits_ = (1u << kOptionCount) - 1;
        return s;
    }
    void Add(Option o) { bits_ |= Bit(o); }
    void Set(Option o, bool on) { bits_ = on ? bits_ | Bit(o) : bits_ & ~Bit(o); }
    bool Has(Option o) const { return (bits_ & Bit(o)) != 0; }
    bool Any() const { return bits_ != 0; }
    void Clear() { bits_ = 0; }

private:
    static unsigned Bit(Option o) { return 1u << static_cast<unsigned>(o); }
    unsigned bits_ = 0;
};

// The page file as the state reading found it, and after its removal was applied.
enum class PageFileState { Absent, Present, RemovalApplied };
// The AHCI action: offered, not needed (a controller already runs a non-standard driver),
// or not offered (no controller list, or the driver was enabled by an apply).
enum class AhciState { Offered, AlreadyInUse, NotOffered };
const OptionInfo& Info(Option option);

// The key of an option as the registry editor shows it below its root node;
// empty for the options that are console commands (TRIM, hibernation).
Str JumpPath(Option option);

namespace keys {
extern const wchar_t* const MemoryManagement;
extern const wchar_t* const PrefetchParameters;
extern const wchar_t* const FileSystem;
extern const wchar_t* const BootOptimizeFunction;
extern const wchar_t* const OptimalLayout;
extern const wchar_t* const WSearch;
extern const wchar_t* const SystemRestorePolicy;
extern const wchar_t* const DefragSvc;
extern const wchar_t* const SysMain;
extern const wchar_t* const CurrentVersion;
}  // namespace keys

namespace commands {
extern const wchar_t* const TrimOn;
extern const wchar_t* const TrimQueryArguments;
extern const wchar_t* const StopSysMain;
extern const wchar_t* const StartSysMain;
extern const wchar_t* const DisableSysMain;
extern const wchar_t* const AutoSysMain;
extern const wchar_t* const HibernationOff;
extern const wchar_t* const HibernationOn;
extern const wchar_t* const StopDefrag;
extern const wchar_t* const DisableDefrag;
extern const wchar_t* const DemandDefrag;
}  // namespace commands

}  // namespace korvane
