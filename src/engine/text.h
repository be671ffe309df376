// Small string helpers shared by the platform-free code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

using Str = std::wstring;
using Bytes = std::vector<std::uint8_t>;

// Ordinal comparison by code unit; a prefix sorts first.
inline int CompareOrdinal(const Str& a, const Str& b) { return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1); }

// Only a..z become A..Z; every other character stays as it is.
Str AsciiUpper(const Str& s);

// Lower case for the letters the application title can hold (Latin, Latin-1, Cyrillic, Greek).
wchar_t LowerLetter(wchar_t c);

// The application title derived from the program file's path: file name without its directory,
// cut before the first ".", every character after the first in lower case.
Str ApplicationTitle(const Str& programPath);

// Splits text into lines; CR LF, LF and CR each end a line. A final line ending adds no empty line.
std::vector<Str> SplitLines(const Str& text);

Str Utf8ToStr(const std::string& s);
std::string StrToUtf8(const Str& s);
// Appends one code point (at most U+10FFFF, no surrogate) as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t cp);

}  // namespace korvane
