// The forms a path on the command line can take: a disk file's (a drive's or a share's) or the
// object manager's (a device, a volume). The command line refuses the latter before anything opens
// them; the Win32 layer's walk splits the former.
#pragma once
#include <cstddef>
#include <optional>
#include "engine/text.h"

namespace korvane {

// "X:\" at position at.
bool IsDriveRootAt(const Str& path, size_t at);

// "\\.\" and "\\?\" reach the object manager directly: only a drive's or a share's path behind them is a
// disk file's.
bool IsLocalDevicePrefix(const Str& path);

// "UNC\" right after such a prefix ("\\?\UNC\server\share\").
bool IsUncAfterPrefix(const Str& path);

// Why a path that is not a disk file's is refused without opening anything: a device ("\\.\COM1",
// "\\?\pipe\x"), a volume ("\\?\Volume{...}\x"), the object manager's root ("\\?\GLOBALROOT\x").
// nullopt for every other form, absolute or relative.
std::optional<Str> DevicePathRefusal(const Str& path);

}  // namespace korvane
