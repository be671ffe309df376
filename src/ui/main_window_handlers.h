// The main window's handlers, by the part of the window they serve, each part in a file of its own
// (main_window_PART.cpp); bound to the controls in main_window_design.cpp. They call the window's
// own services (main_window.cpp), which call none of them.
#pragma once
#include "ui/hover_table.h"
#include "ui/main_window.h"

namespace korvane::handlers {

// Apply: its notice and its question on the system drive first (questions), then the changes
// written (apply); and the two exits (apply).
void Apply(MainWindow& w);
void ApplyNow(MainWindow& w);  // without the question: its "Да"
void Exit(MainWindow& w);
bool CloseRequested(MainWindow& w);
void Closed(MainWindow& w);

// Footer, author link and background colour (footer).
void AboutHover(MainWindow& w);
void AboutClick(MainWindow& w);
void OpenAuthorPage(MainWindow& w);  // or, when it cannot be opened, its address in a notice
void LoadColour(MainWindow& w);      // throws when the "Color" file cannot be read
void MouseDown(MainWindow& w, MouseButton button);

// Hover descriptions and the registry editor jump (hover).
void HoverMove(MainWindow& w, Control& control, const HoverRow& row);
// Who set the option's value in force, read when first needed; empty while an apply's command runs.
Str SourceFactOf(MainWindow& w, Option option);
void HoverLeave(MainWindow& w);
void OptionMouseDown(MainWindow& w, Option option, MouseButton button);

// The system drive's facts (the system menu's item, Ctrl+D; questions).
void OpenDriveFacts(MainWindow& w);
// The original settings beside what holds now, and the way back one option at a time (the system
// menu's item, Ctrl+R; original).
void OpenOriginalSettings(MainWindow& w);

// F1, Ctrl+A, Ctrl+Z, Ctrl+D, Ctrl+R; trimBox: the TRIM box's own Space rule (keys).
void KeyDown(MainWindow& w, unsigned vk);
void KeyPress(MainWindow& w, wchar_t ch, bool trimBox);

// The "Save" file (save_load).
void SaveOptions(MainWindow& w);
void LoadOptions(MainWindow& w);
// One line in the save-and-load notice: its outcomes, and where help or the author's page
// is when neither could be opened.
void ShowLine(MainWindow& w, const Str& text);

}  // namespace korvane::handlers
