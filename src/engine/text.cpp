#include "engine/text.h"

#include <optional>

namespace korvane {

Str AsciiUpper(const Str& s) {
    Str r = s;
    for (auto& c : r)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return r;
}

wchar_t LowerLetter(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c + 32);
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<wchar_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<wchar_t>(c + 32);  // А..Я
    if (c >= 0x400 && c <= 0x40F) return static_cast<wchar_t>(c + 80);  // Ѐ..Џ, Ё
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<wchar_t>(c + 32);
    return c;
}

Str ApplicationTitle(const Str& programPath) {
    size_t slash = programPath.find_last_of(L"\\/:");
    Str name = slash == Str::npos ? programPath : programPath.substr(slash + 1);
    size_t dot = name.find(L'.');
    if (dot != Str::npos) name.resize(dot);
    for (size_t i = 1; i < name.size(); ++i) name[i] = LowerLetter(name[i]);
    return name;
}

std::vector<Str> SplitLines(const Str& text) {
    std::vector<Str> lines;
    Str cur;
    size_t i = 0;
    bool pending = false;
    while (i < text.size()) {
        wchar_t c = text[i++];
        if (c == L'\r' || c == L'\n') {
            if (c == L'\r' && i < text.size() && text[i] == L'\n') ++i;
            lines.push_back(cur);
            cur.clear();
            pending = false;
        } else {
            cur += c;
            pending = true;
        }
    }
    if (pending) lines.push_back(cur);
    return lines;
}

namespace {

// The code point of the UTF-8 sequence at i, and how many bytes follow its first; nullopt for
// what is no character there.
std::optional<unsigned> SequenceAt(const std::string& s, size_t i, int* extra) {
    const auto c = static_cast<unsigned char>(s[i]);
    unsigned cp;
    if (c < 0x80) {
        cp = c, *extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F, *extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F, *extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07, *extra = 3;
    } else {
        return std::nullopt;
    }
    for (int k = 1; k <= *extra; ++k) {
        if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // Over-long forms, surrogates and values past U+10FFFF are no characters, as Windows decodes them.
    static const unsigned kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[*extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return std::nullopt;
    return cp;
}

}  // namespace

Str Utf8ToStr(const std::string& s) {
    Str out;
    size_t i = 0;
    while (i < s.size()) {
        int extra = 0;
        const std::optional<unsigned> found = SequenceAt(s, i, &extra);
        if (!found) {
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        unsigned cp = *found;
        if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
    }
    return out;
}

std::string StrToUtf8(const Str& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned cp = static_cast<unsigned>(s[i]);
        if (sizeof(wchar_t) == 2 && cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size()) {
            unsigned lo = static_cast<unsigned>(s[i + 1]);
            if (lo >= 0xDC00 && lo < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, cp);
    }
    return out;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace korvane
