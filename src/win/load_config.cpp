// The image's load configuration: from Windows 10 1607 on, its DependentLoadFlags make the loader
// look up the static imports (and theirs) in the system directory only, before any code of ours
// runs. GNU ld links the structure but leaves the data directory empty: program.cmake keeps the
// symbol and scripts/set-load-config.py enters it. The loader reads it before the C runtime
// starts, so it must be constant data, never initialised at run time.
#include "win/win.h"

#include <cstddef>

// On 32-bit x86 the size stops before the safe exception-handler table: a load configuration that
// holds an empty table would declare that no handler is valid.
constexpr DWORD kLoadConfigSize =
    sizeof(void*) == 8 ? sizeof(IMAGE_LOAD_CONFIG_DIRECTORY) : offsetof(IMAGE_LOAD_CONFIG_DIRECTORY32, SEHandlerTable);

extern "C" {
// Size, time stamp, versions, global flags and the critical-section time-out; then the seven heap
// and affinity fields (the same count in the 32- and 64-bit layouts); then CSDVersion and
// DependentLoadFlags, which older headers call Reserved1.
extern const IMAGE_LOAD_CONFIG_DIRECTORY _load_config_used;
constexpr IMAGE_LOAD_CONFIG_DIRECTORY _load_config_used = {
    kLoadConfigSize, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, LOAD_LIBRARY_SEARCH_SYSTEM32, 0, 0, 0, 0};
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY, Reserved1) == (sizeof(void*) == 8 ? 0x4E : 0x36),
              "DependentLoadFlags sits where the loader reads it");
}
