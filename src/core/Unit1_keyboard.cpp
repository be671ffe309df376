// F1, Ctrl+A, Ctrl+Z and the Space rule of the TRIM box.
#include "core/Unit1.h"

namespace korvane {

void TForm1::FormKeyDown(unsigned) {}
void TForm1::FormKeyPress(wchar_t) {}
void TForm1::CheckBox3KeyPress(wchar_t ch) { FormKeyPress(ch); }

}  // namespace korvane
