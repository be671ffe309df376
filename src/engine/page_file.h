// The page file's removal: its two steps, by the route this system offers.
#pragma once
#include <optional>
#include "engine/hidden_command.h"
#include "engine/platform.h"

namespace korvane {

// WMIC where it is installed (newer systems may lack it), else PowerShell with the same WMI
// classes; with neither the page file cannot be removed. Both are started directly, by full path.
enum class PageFileRoute { None, Wmic, PowerShell };
enum class PageFileStep { AutomaticManagementOff, DeleteSettings };

PageFileRoute ChoosePageFileRoute(FileApi& files, const Str& systemDirectory);
// nullopt for the route None.
std::optional<HiddenCommand> PageFileCommand(PageFileRoute route, PageFileStep step, const Str& systemDirectory);

}  // namespace korvane
