// Hover descriptions in the footer and the jump into the registry editor.
#include "core/Unit1.h"

namespace korvane {

void TForm1::HoverMove(Control&) {}
void TForm1::HoverLeave(Control&) { RestoreFooter(); Label11.SetVisible(false); }
void TForm1::Label7MouseMove() {}
void TForm1::Label8MouseMove() {}
void TForm1::StateLinkLeave() { RestoreFooter(); }
void TForm1::OptionMouseDown(CheckBox&, MouseButton) {}
void TForm1::KillProcessByName(const Str&) {}
void TForm1::OpenRegistryEditorAt(const Str&) {}

}  // namespace korvane
