#include "engine/catalogue.h"

namespace korvane {

namespace keys {
const wchar_t* const MemoryManagement = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
const wchar_t* const PrefetchParameters =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory "
    L"Management\\PrefetchParameters";
const wchar_t* const FileSystem = L"SYSTEM\\CurrentControlSet\\Control\\FileSystem";
const wchar_t* const BootOptimizeFunction = L"SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction";
const wchar_t* const OptimalLayout = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OptimalLayout";
const wchar_t* const WSearch = L"SYSTEM\\CurrentControlSet\\services\\WSearch";
const wchar_t* const SystemRestorePolicy = L"SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore";
const wchar_t* const DefragSvc = L"SYSTEM\\CurrentControlSet\\services\\defragsvc";
const wchar_t* const SysMain = L"SYSTEM\\CurrentControlSet\\services\\SysMain";
const wchar_t* const CurrentVersion = L"Software\\Microsoft\\Windows NT\\CurrentVersion";
const wchar_t* const Power = L"SYSTEM\\CurrentControlSet\\Control\\Power";
const wchar_t* const Msahci = L"SYSTEM\\CurrentControlSet\\services\\msahci";
const wchar_t* const Storahci = L"SYSTEM\\CurrentControlSet\\Services\\storahci";
const wchar_t* const StorahciStartOverride = L"SYSTEM\\CurrentControlSet\\Services\\storahci\\StartOverride";
}  // namespace keys

namespace commands {
const wchar_t* const TrimOn = L"/c fsutil behavior set disabledeletenotify 0";
const wchar_t* const TrimQueryArguments = L"behavior query DisableDeleteNotify";  // of fsutil.exe
const wchar_t* const StopSysMain = L"/c sc stop SysMain";
const wchar_t* const StartSysMain = L"/c sc start SysMain";
const wchar_t* const DisableSysMain = L"/c sc config SysMain start= disabled";
const wchar_t* const AutoSysMain = L"/c sc config SysMain start= auto";
const wchar_t* const HibernationOff = L"/c powercfg /h off";
const wchar_t* const HibernationOn = L"/c powercfg /h on";
const wchar_t* const StopDefrag = L"/c sc stop defragsvc";
const wchar_t* const DisableDefrag = L"/c sc config defragsvc start= disabled";
const wchar_t* const DemandDefrag = L"/c sc config defragsvc start= demand";

Str DeleteNotification(bool disabled) {
    return Str(L"/c fsutil behavior set disabledeletenotify ") + (disabled ? L"1" : L"0");
}
Str ServiceStartType(const Str& service, const Str& word) { return L"/c sc config " + service + L" start= " + word; }
}  // namespace commands

using K = OptionKind;
using A = Availability;
using M = WhenMissing;
using H = OptionHook;
using E = TakesEffect;

const std::array<OptionInfo, kOptionCount> kCatalogue = {{
    {.option = Option::Trim,
     .property = "trim",
     .summary = "TRIM is on in Windows (fsutil behavior DisableDeleteNotify = 0). Korvane only ever turns it on.",
     .caption = L"Включить Trim",
     .kind = K::Command,
     .type = ValueType::None,
     .tickedWhen = 0,  // DisableDeleteNotification
     .ticked = {.before = commands::TrimOn},
     .restart = true,
     .hover = {L"Очень важная команда.Обязательно должна быть включена.", nullptr,
               L"Команда: fsutil behavior set disabledeletenotify"},
     .hook = H::Trim,
     // fsutil sets the ReFS value only when asked for ReFS by name, which the program never does
     .also = {{{{keys::FileSystem, L"DisableDeleteNotification"}, true, E::DeleteNotification},
               {{keys::FileSystem, L"RefsDisableDeleteNotification"}}}}},
    {.option = Option::Superfetch,
     .property = "superfetchOff",
     .summary = "Superfetch is off: EnableSuperfetch = 0 and the SysMain service disabled.",
     .caption = L"Отключить Superfetch",
     .key = keys::PrefetchParameters,
     .value = L"EnableSuperfetch",
     .tickedWhen = 0,
     .missing = M::CreatedAtStart,
     .missingDefault = 3,
     .ticked = {.number = 0, .before = commands::StopSysMain, .after = commands::DisableSysMain},
     .cleared = {.number = 3, .before = commands::AutoSysMain},
     .restart = true,
     .slowsHardDisk = true,
     .hover = {L"Поддерживает и улучшает производительность системы.",
               L"Однако для SSD эта служба совершенно не нужна.", L"Ключ ветки реестра: EnableSuperfetch"},
     .hook = H::SysMain,
     // sc config sets the service's start type, and the start-up writes it while Superfetch is off
     .also = {{{{keys::SysMain, L"Start"}, true, E::ServiceStart}, {{keys::SysMain, L"DelayedAutoStart"}}}}},
    {.option = Option::Prefetcher,
     .property = "prefetcherOff",
     .summary = "The prefetcher is off: EnablePrefetcher = 0.",
     .caption = L"Отключить Prefetcher",
     .key = keys::PrefetchParameters,
     .value = L"EnablePrefetcher",
     .tickedWhen = 0,
     .missing = M::CreatedAtStart,
     .missingDefault = 3,
     .ticked = {.number = 0},
     .cleared = {.number = 3},
     .restart = true,
     .slowsHardDisk = true,
     .hover = {L"Компонент системы,сокращающий время запуска приложений.",
               L"Для системы,установленной на SSD,абсолютно бесполезен.", L"Ключ ветки реестра: EnablePrefetcher"}},
    {.option = Option::PagingExecutive,
     .property = "kernelInMemory",
     .summary = "The kernel and drivers stay in memory: DisablePagingExecutive = 1.",
     .caption = L"Оставлять ядро системы в памяти",
     .key = keys::MemoryManagement,
     .value = L"DisablePagingExecutive",
     .tickedWhen = 1,
     .missing = M::CreatedAtStart,
     .missingDefault = 0,
     .ticked = {.number = 1},
     .cleared = {.number = 0},
     .restart = true,
     .hover = {L"Ядро системы не сбрасывается в файл подкачки.",
               L"Необходимо иметь более 2-ух гигабайт оперативной памяти.",
               L"Ключ ветки реестра: DisablePagingExecutive"}},
    {.option = Option::SystemCache,
     .property = "largeSystemCache",
     .summary = "The file system cache is enlarged: LargeSystemCache = 1.",
     .caption = L"Увеличить размер кэша файловой системы",
     .key = keys::MemoryManagement,
     .value = L"LargeSystemCache",
     .tickedWhen = 1,
     .missing = M::CreatedAtStart,
     .missingDefault = 0,
     .ticked = {.number = 1},
     .cleared = {.number = 0},
     .restart = true,
     .hover = {L"Минимизирует использование файловой подсистемы.",
               L"Рекомендуется для серверных систем с большим объёмом памяти.",
               L"Ключ ветки реестра: LargeSystemCache"}},
    {.option = Option::NtfsMemory,
     .property = "ntfsMemoryUnlimited",
     .summary = "NTFS may use more paged pool memory: NtfsMemoryUsage = 2.",
     .caption = L"Снять лимит c NTFS в плане использования памяти",
     .key = keys::FileSystem,
     .value = L"NtfsMemoryUsage",
     .tickedWhen = 2,
     .missing = M::CreatedAtStart,
     .missingDefault = 0,
     .ticked = {.number = 2},
     .cleared = {.number = 0},
     .restart = true,
     .hover = {L"Улучшает быстродействие файловой системы.",
               L"Рекомендуется при большом количестве оперативной памяти.", L"Ключ ветки реестра: NtfsMemoryUsage"}},
    {.option = Option::BootDefrag,
     .property = "bootDefragOff",
     .summary = "Boot-time defragmentation of system files is off: BootOptimizeFunction Enable = N.",
     .caption = L"Отключить дефрагментацию системных файлов при загрузке",
     .key = keys::BootOptimizeFunction,
     .value = L"Enable",
     .type = ValueType::String,
     .tickedText = L"N",
     .missing = M::CreatedByApply,
     .ticked = {.text = L"N"},
     .cleared = {.text = L"Y"},
     .restart = true,
     .slowsHardDisk = true,
     .hover = {L"Дефрагментация системных файлов ускоряет загрузку системы.",
               L"Однако для SSD строго рекомендуется отключить.", L"Ключ ветки реестра: Enable"}},
    {.option = Option::LayoutIni,
     .property = "layoutIniOff",
     .summary = "Layout.ini is not created: EnableAutoLayout = 0.",
     .caption = L"Отключить создание файла Layout.ini ",
     .key = keys::OptimalLayout,
     .value = L"EnableAutoLayout",
     .tickedWhen = 0,
     .missing = M::CreatedByApply,
     .ticked = {.number = 0},
     .cleared = {.number = 1},
     .restart = true,
     .slowsHardDisk = true,
     .hover = {L"Хранит информацию,используемую дефрагментатором Windows.",
               L"Для системы,установленной на SSD,можно отключить.", L"Ключ ветки реестра: EnableAutoLayout"},
     .hook = H::LayoutIni,
     .also = {{{{keys::OptimalLayout, L"LayoutFilePath"}}}}},  // only ever deleted
    {.option = Option::ShortNames,
     .property = "shortNamesOff",
     .summary = "No MS-DOS 8.3 short names are created: NtfsDisable8dot3NameCreation = 1.",
     .caption = L"Отключить создание имён в формате MS-DOS",
     .key = keys::FileSystem,
     .value = L"NtfsDisable8dot3NameCreation",
     .tickedWhen = 1,
     .missing = M::CreatedAtStart,
     .missingDefault = 2,
     .ticked = {.number = 1},
     .cleared = {.number = 2},
     .restart = true,
     .hover = {L"Отключает создание имён файлов в формате \"8.3\".",
               L"Увеличивает скорость работы с файлами в Windows.",
               L"Ключ ветки реестра: NtfsDisable8dot3NameCreation"}},
    {.option = Option::Indexing,
     .property = "indexingOff",
     .summary = "The Windows Search service (WSearch) is disabled.",
     .caption = L"Отключить систему индексирования Windows",
     .key = keys::WSearch,
     .value = L"Start",
     .tickedWhen = 4,
     .ticked = {.number = 4},
     .cleared = {.number = 2},
     .available = A::ServicePresent,
     .presentWith = L"DelayedAutoStart",
     .restart = true,
     .hover = {L"Отключает службу индексирования Windows.",
               L"Можно отключить,если используете стороннюю программу поиска.", L"Ключ ветки реестра: Start"},
     .effect = E::ServiceStart,
     .also = {{{{keys::WSearch, L"DelayedAutoStart"}}}}},
    {.option = Option::Hibernation,
     .property = "hibernationOff",
     .summary = "Hibernation is off (powercfg /h off): no hiberfil.sys.",
     .caption = L"Отключить режим гибернации",
     .kind = K::Command,
     .type = ValueType::None,
     .tickedWhen = 0,  // HibernateEnabled
     .tickedWithout = L"hiberfil.sys",
     .ticked = {.before = commands::HibernationOff},
     .cleared = {.before = commands::HibernationOn},
     .hover = {L"Отключает режим гибернации и удаляет файл hiberfil.sys.", L"Освобождает место на системном диске.",
               L"Команда: powercfg /h"},
     .also = {{{{keys::Power, L"HibernateEnabled"}, true, E::Hibernation}}}},
    {.option = Option::SystemRestore,
     .property = "systemRestoreOff",
     .summary = "System protection is off by policy: DisableSR = 1. Not on a server.",
     .caption = L"Отключить функцию защиты системы ",
     .key = keys::SystemRestorePolicy,
     .value = L"DisableSR",
     .tickedWhen = 1,
     .missing = M::CreatedByApply,
     .ticked = {.number = 1},
     .cleared = {.number = 0},
     .available = A::NotOnServer,
     .hover = {L"Отключает защиту системы и восстановление системы.", L"Можно отключить при небольшой ёмкости SSD.",
               L"Ключ ветки реестра: DisableSR"}},
    {.option = Option::DefragService,
     .property = "defragServiceOff",
     .summary = "The disk defragmentation service (defragsvc) is disabled.",
     .caption = L"Отключить службу дефрагментации",
     .kind = K::ServiceStart,
     .key = keys::DefragSvc,
     .value = L"Start",
     .tickedWhen = 4,
     .ticked = {.before = commands::StopDefrag, .after = commands::DisableDefrag},
     .cleared = {.before = commands::DemandDefrag},
     .available = A::ServicePresent,
     .slowsHardDisk = true,
     .hover = {L"Отключает службу дефрагментации и штатный дефрагментатор.",
               L"В Windows 8 и новее остановится и еженедельный ReTrim SSD.", L"Ключ ветки реестра: Start"},
     .hook = H::DefragService,
     .effect = E::ServiceStart,
     .also = {{{{keys::DefragSvc, L"DelayedAutoStart"}}}}},
    {.option = Option::ClearPageFile,
     .property = "pageFileClearingOff",
     .summary = "The page file is not cleared at shutdown: ClearPageFileAtShutdown = 0.",
     .caption = L"Не производить очистку файла подкачки",
     .key = keys::MemoryManagement,
     .value = L"ClearPageFileAtShutdown",
     .tickedWhen = 0,
     .missing = M::CreatedAtStart,
     .missingDefault = 0,
     .ticked = {.number = 0},
     .cleared = {.number = 1},
     .available = A::PageFilePresent,
     .savedUnknown = L'1',
     .restart = true,
     .jumpKey = L"System\\CurrentControlSet\\Control\\Session Manager\\Memory Management",
     .hover = {L"Отключает очистку файла подкачки при перезагрузке системы.",
               L"Рекомендуется при размещении файла подкачки на SSD.", L"Ключ ветки реестра: ClearPageFileAtShutdown"}},
}};

// As the start-up has always read them: the services' values among the others.
const std::array<Option, kOptionCount> kReadOrder = {
    Option::Trim,        Option::Hibernation,     Option::LayoutIni,     Option::Indexing,      Option::BootDefrag,
    Option::SystemCache, Option::PagingExecutive, Option::Superfetch,    Option::Prefetcher,    Option::SystemRestore,
    Option::ShortNames,  Option::NtfsMemory,      Option::DefragService, Option::ClearPageFile,
};
const std::array<Option, kOptionCount> kApplyOrder = {
    Option::Trim,        Option::Hibernation,     Option::Indexing,      Option::LayoutIni,     Option::BootDefrag,
    Option::SystemCache, Option::PagingExecutive, Option::Superfetch,    Option::Prefetcher,    Option::SystemRestore,
    Option::ShortNames,  Option::NtfsMemory,      Option::DefragService, Option::ClearPageFile,
};

// As the way back has always run them: hibernation and TRIM, then the services.
const std::array<Option, kOptionCount> kRestoreOrder = {
    Option::Hibernation,   Option::Trim,          Option::Superfetch,      Option::DefragService,
    Option::Indexing,      Option::Prefetcher,    Option::PagingExecutive, Option::SystemCache,
    Option::NtfsMemory,    Option::BootDefrag,    Option::LayoutIni,       Option::ShortNames,
    Option::SystemRestore, Option::ClearPageFile,
};

const OptionInfo& Info(Option option) { return kCatalogue[static_cast<size_t>(option)]; }

std::vector<Place> PlacesOf(Option option) {
    const OptionInfo& row = Info(option);
    std::vector<Place> out;
    if (row.key) out.push_back({row.key, row.value});
    for (const OtherPlace& other : row.also)
        if (other.place.key) out.push_back(other.place);
    return out;
}

std::optional<Option> OwnerOf(const Str& key, const Str& name) {
    const Str k = AsciiUpper(key), n = AsciiUpper(name);
    for (const OptionInfo& row : kCatalogue)
        for (const Place& p : PlacesOf(row.option))
            if (AsciiUpper(p.key) == k && AsciiUpper(p.name) == n) return row.option;
    return std::nullopt;
}

Str JumpPath(Option option) {
    const OptionInfo& row = Info(option);
    if (!row.key) return Str();
    return Str(L"\\HKEY_LOCAL_MACHINE\\") + (row.jumpKey ? row.jumpKey : row.key);
}

}  // namespace korvane
