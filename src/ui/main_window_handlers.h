// The main window's handlers, by the part of the window they serve; bound to the controls in
// main_window.cpp.
#pragma once
#include "ui/hover_table.h"
#include "ui/main_window.h"

namespace korvane::handlers {

// Apply (after the question on the system drive, when there is one) and the two exits.
void Apply(MainWindow& w);
void ApplyNow(MainWindow& w);  // without the question: its "Да"
void Exit(MainWindow& w);
bool CloseRequested(MainWindow& w);
void Closed(MainWindow& w);

// Footer, author link and background colour.
void AboutHover(MainWindow& w);
void AboutClick(MainWindow& w);
void OpenAuthorPage(MainWindow& w);  // or, when it cannot be opened, its address in a notice
void LoadColour(MainWindow& w);      // throws when the "Color" file cannot be read
void MouseDown(MainWindow& w, MouseButton button);

// Hover descriptions and the registry editor jump.
void HoverMove(MainWindow& w, Control& control, const HoverRow& row);
// Who set the option's value in force, read when first needed; empty while an apply's command runs.
Str SourceFactOf(MainWindow& w, Option option);
void HoverLeave(MainWindow& w);
void OptionMouseDown(MainWindow& w, Option option, MouseButton button);

// The system drive's facts (the system menu's item, Ctrl+D).
void OpenDriveFacts(MainWindow& w);
// The original settings beside what holds now, and the way back one option at a time (Ctrl+R).
void OpenOriginalSettings(MainWindow& w);

// F1, Ctrl+A, Ctrl+Z, Ctrl+D, Ctrl+R; trimBox: the TRIM box's own Space rule.
void KeyDown(MainWindow& w, unsigned vk);
void KeyPress(MainWindow& w, wchar_t ch, bool trimBox);

// The "Save" file.
void SaveOptions(MainWindow& w);
void LoadOptions(MainWindow& w);
// One line in the save-and-load notice: its outcomes, and where help or the author's page
// is when neither could be opened.
void ShowLine(MainWindow& w, const Str& text);

}  // namespace korvane::handlers
