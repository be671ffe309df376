// <windows.h> as this layer wants it: no min/max macros, and no DeleteFile macro
// (the engine's FileApi has a method of that name).
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef DeleteFile
