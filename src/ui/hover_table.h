// The footer texts per described control: the options' from the catalogue, the links' here.
#pragma once
#include "engine/system_state.h"

namespace korvane {

// Which line of a row comes from the program's state instead of the table.
enum class HoverFlagLine {
    None,
    TrimState,  // TRIM, line 2: on or off
};

struct HoverRow {
    const wchar_t* line1;
    const wchar_t* line2;  // nullptr: by flag
    const wchar_t* line3;  // nullptr: by flag
    int markerOffset;      // added to the control's top
    HoverFlagLine flagLine;
};

// The four action links that have a description.
enum class HoverLink { Defrag, DriveProperties, RemovePageFile, EnableAhci };

// The option's row from its catalogue description; a value that may be missing is named only
// while it exists.
HoverRow OptionHover(Option option, const SystemState& state, int markerOffset);
const HoverRow& LinkHover(HoverLink link);

}  // namespace korvane
