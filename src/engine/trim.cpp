#include "engine/trim.h"

namespace korvane {

Str TrimOutputText(const Bytes& output) {
    Str s;
    s.reserve(output.size());
    for (std::uint8_t b : output) s += static_cast<wchar_t>(b);
    return s;
}

bool TrimLineIsAnswer(const Str& line) {
    if (line == L"DisableDeleteNotify = 0" || line == L"DisableDeleteNotify = 1") return true;
    const Str head = L"NTFS DisableDeleteNotify = ";
    if (line.size() <= head.size() || line.compare(0, head.size(), head) != 0) return false;
    const wchar_t digit = line[head.size()];
    return (digit == L'0' || digit == L'1') && (line.size() == head.size() + 1 || line[head.size() + 1] == L' ');
}

bool TrimLineSaysOn(const Str& line) {
    return line == L"DisableDeleteNotify = 0" || (line.size() >= 28 && line[27] == L'0');
}

}  // namespace korvane
