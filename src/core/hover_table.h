// Guidance data: the footer texts per described control and the registry editor's jump paths.
#pragma once
#include "core/catalogue.h"
#include "core/text.h"

namespace korvane {

// Which line of a row comes from a program-wide flag instead of the table.
enum class HoverFlagLine {
    None,
    TrimState,           // Box(Option::Trim), line 2: by TrimWasOn
    DisableSRPresent,    // Box(Option::SystemRestore), line 3
    AutoLayoutPresent,   // Box(Option::LayoutIni), line 3
    BootOptimizePresent  // Box(Option::BootDefrag), line 3
};

struct HoverRow {
    const char* control;  // design name of the control
    const wchar_t* line1;
    const wchar_t* line2;  // nullptr: by flag
    const wchar_t* line3;  // nullptr: by flag
    int markerOffset;      // added to the control's top
    HoverFlagLine flagLine;
};

// nullptr for a control without a row.
const HoverRow* FindHoverRow(const char* control);
const HoverRow* HoverRowsBegin();
const HoverRow* HoverRowsEnd();

extern const wchar_t* const kTrimOnLine;
extern const wchar_t* const kTrimOffLine;
extern const wchar_t* const kValueMissingLine;
// Line 3 of the three options whose registry value may be missing, when it exists.
extern const wchar_t* const kDisableSRLine;
extern const wchar_t* const kAutoLayoutLine;
extern const wchar_t* const kBootOptimizeLine;

extern const wchar_t* const kSaveLinkLine;
extern const wchar_t* const kLoadLinkLine;

// The key of an option as the registry editor shows it below its root node;
// empty for the options that are console commands (TRIM, hibernation).
Str JumpPath(Option option);

}  // namespace korvane
