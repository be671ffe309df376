// The system's text for a Win32 error code, which every face of this layer reports with.
#pragma once
#include "win/win.h"

#include "engine/text.h"

namespace korvane::win {

// The system's text for an error code, without the trailing line break.
Str SystemErrorText(DWORD code);

}  // namespace korvane::win
