#include "ui/hover_table.h"
#include "ui/window_texts.h"

namespace korvane {

namespace {

// In the order of HoverLink.
const HoverRow kLinkRows[] = {
    // Defrag
    {texts::kDefragLine1, texts::kDefragLine2, texts::kKeysHint, 0, HoverFlagLine::None},
    // DriveProperties
    {texts::kDrivePropertiesLine1, texts::kDrivePropertiesLine2, texts::kKeysHint, 0, HoverFlagLine::None},
    // RemovePageFile
    {texts::kRemovePageFileLine1, texts::kRemovePageFileLine2, texts::kKeysHint, 0, HoverFlagLine::None},
    // EnableAhci
    {texts::kEnableAhciLine1, texts::kEnableAhciLine2, texts::kKeysHint, 0, HoverFlagLine::None},
};

}  // namespace

HoverRow OptionHover(Option option, const SystemState& state, int markerOffset) {
    const OptionInfo& row = Info(option);
    const Description& d = row.hover;
    const bool trim = row.hook == OptionHook::Trim;
    const wchar_t* line3 = state.ValuePresent(option) ? d.line3 : texts::kValueMissingLine;
    return {d.line1, d.line2, line3, markerOffset, trim ? HoverFlagLine::TrimState : HoverFlagLine::None};
}
const HoverRow& LinkHover(HoverLink link) { return kLinkRows[static_cast<size_t>(link)]; }

}  // namespace korvane
