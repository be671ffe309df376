// The fourteen options: one row each says everything that differs between them, from the
// registry value or command behind it to its description. The engine reads, applies, saves and
// records the options by looping over these rows; what no row can say is a named hook.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>
#include "engine/text.h"

namespace korvane {

// In the order the options stand on the window, top to bottom (also the "Save" order).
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

enum class OptionKind {
    RegistryValue,  // a value under HKEY_LOCAL_MACHINE, written directly
    ServiceStart,   // a service's start type: read from its Start value, set through sc
    Command,        // a console command; no registry value of its own
};

enum class ValueType { None, Dword, String };

// When the option can be changed on this system; otherwise it shows as in force and is left alone.
enum class Availability {
    Always,
    NotOnServer,
    ServicePresent,   // the service's key has the option's value (and presentWith)
    PageFilePresent,  // read even without one: the start-up fixed the value
};

// What happens to a value Windows lacks.
enum class WhenMissing {
    NeverMissing,    // always there: reading a missing one is an error
    CreatedAtStart,  // the start-up writes missingDefault (a check judges it by that)
    CreatedByApply,  // reads as off, and is written only by an apply that asks the option on
};

// The special cases no row can say, each in one place (tuner_hooks.cpp).
enum class OptionHook {
    None,
    Trim,           // read from fsutil's answer; only ever turned on, and once on it stays on
    SysMain,        // the Superfetch service follows the value: stopped now, or started on exit
    LayoutIni,      // asked on, the file and its path value are deleted too
    DefragService,  // the scheduled-defragmentation action is offered only while the service runs
};

// What apply does for one state of an option: the value it writes, and the commands around it.
struct Setting {
    std::int32_t number = 0;          // ValueType::Dword
    const wchar_t* text = nullptr;    // ValueType::String
    const wchar_t* before = nullptr;  // a command run before the value is written
    const wchar_t* after = nullptr;   // a command run after it
};

// What the way back runs when it puts one of the option's values back, so that it takes effect
// now as it was recorded.
enum class TakesEffect {
    ByItself,
    Hibernation,         // powercfg /h on or off, as HibernateEnabled was
    DeleteNotification,  // fsutil behavior set disabledeletenotify, as the value was
    ServiceStart,        // sc config with the start type, the service's DelayedAutoStart beside it
};

// A registry value under HKEY_LOCAL_MACHINE.
struct Place {
    const wchar_t* key = nullptr;
    const wchar_t* name = nullptr;
};

// A value beside the row's own that the option's commands or its hook change: recorded at the
// first start, and given back with the option.
struct OtherPlace {
    Place place{};
    bool created = false;  // its command creates it where Windows lacks it: the way back removes it then
    TakesEffect effect = TakesEffect::ByItself;
};

// The footer's three lines while the pointer is over the option.
struct Description {
    const wchar_t* line1 = nullptr;
    const wchar_t* line2 = nullptr;  // null: the TRIM hook's line, by its state
    const wchar_t* line3 = nullptr;  // CreatedByApply: the line while the value exists
};

struct OptionInfo {
    Option option = Option::Trim;
    const char* property = nullptr;  // its name in the inventory and JSON; true when ticked
    const char* summary = nullptr;   // what true means, in English: the configuration engine's schema
    const wchar_t* caption = nullptr;
    OptionKind kind = OptionKind::RegistryValue;
    const wchar_t* key = nullptr;  // under HKEY_LOCAL_MACHINE; null for the commands
    const wchar_t* value = nullptr;
    ValueType type = ValueType::Dword;
    // What ticks it: the value (or text) read; a command option without a hook is ticked when
    // the file tickedWithout is not in the root of the Windows drive. The record is judged by the
    // same value at the option's place (PlaceOf: a command option's is what its command changes).
    std::int32_t tickedWhen = 0;
    const wchar_t* tickedText = nullptr;
    const wchar_t* tickedWithout = nullptr;
    WhenMissing missing = WhenMissing::NeverMissing;
    std::int32_t missingDefault = 0;
    Setting ticked{}, cleared{};
    Availability available = Availability::Always;
    const wchar_t* presentWith = nullptr;  // ServicePresent: a second value the service must have
    wchar_t savedUnknown = L'0';           // "Save" writes this where the option's state is not known
    bool restart = false;                  // a change leads to the restart question
    bool slowsHardDisk = false;            // on, it slows a hard disk down (asked about on a rotating drive)
    const wchar_t* jumpKey = nullptr;      // the key as the registry editor is sent to it, where spelled otherwise
    Description hover{};
    OptionHook hook = OptionHook::None;
    TakesEffect effect = TakesEffect::ByItself;  // of its own value, put back
    std::array<OtherPlace, 2> also{};            // the values beside it its commands and hook change
};

extern const std::array<OptionInfo, kOptionCount> kCatalogue;
const OptionInfo& Info(Option option);

// The order the state reading reads the options in, and the order apply writes them in: each
// command option first, then the special steps, then the others in the list's order.
extern const std::array<Option, kOptionCount> kReadOrder;
extern const std::array<Option, kOptionCount> kApplyOrder;
// The order the way back runs the options' commands in (its values go back key by key, as the
// record holds them).
extern const std::array<Option, kOptionCount> kRestoreOrder;

// Every value the option owns: its own, then those beside it. No two options share one, so giving
// one option back never touches another's values.
std::vector<Place> PlacesOf(Option option);
// The option whose value that is (keys and names compared without regard to ASCII case); nullopt
// for a value of no option (the page file's list).
std::optional<Option> OwnerOf(const Str& key, const Str& name);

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
extern const wchar_t* const Power;
// The storage drivers the AHCI action enables; never given back.
extern const wchar_t* const Msahci;
extern const wchar_t* const Storahci;
extern const wchar_t* const StorahciStartOverride;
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
// The way back's commands: TRIM as recorded, and a service's start type by sc's word for it.
Str DeleteNotification(bool disabled);
Str ServiceStartType(const Str& service, const Str& word);
}  // namespace commands

}  // namespace korvane
