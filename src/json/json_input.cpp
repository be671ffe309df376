#include "json/json_input.h"

#include <cstdint>

#include "engine/text.h"

namespace korvane {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}

    std::optional<JsonValue> Document(std::string* error) {
        SkipBlanks();
        JsonValue v;
        if (!Value(v, 0)) return Fail(error);
        SkipBlanks();
        if (at_ < s_.size()) {
            problem_ = "unexpected data after the JSON value";
            return Fail(error);
        }
        return v;
    }

private:
    std::optional<JsonValue> Fail(std::string* error) {
        if (error) *error = problem_ + " at byte " + std::to_string(at_);
        return std::nullopt;
    }
    bool Problem(const char* text) {
        problem_ = text;
        return false;
    }
    bool End() const { return at_ >= s_.size(); }
    char Peek() const { return End() ? '\0' : s_[at_]; }
    void SkipBlanks() {
        while (!End() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
    }
    bool Literal(const char* word) {
        for (const char* w = word; *w; ++w, ++at_)
            if (End() || s_[at_] != *w) return Problem("invalid literal");
        return true;
    }

    bool Value(JsonValue& v, int depth) {
        if (End()) return Problem("a value is missing");
        switch (Peek()) {
            case '{': return Object(v, depth + 1);
            case '[': return Array(v, depth + 1);
            case '"': v.kind = JsonValue::Kind::String; return String(v.text);
            case 't': v.kind = JsonValue::Kind::Boolean, v.boolean = true; return Literal("true");
            case 'f': v.kind = JsonValue::Kind::Boolean, v.boolean = false; return Literal("false");
            case 'n': v.kind = JsonValue::Kind::Null; return Literal("null");
            default:
                if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return Number(v);
                return Problem("unexpected character");
        }
    }

    bool Object(JsonValue& v, int depth) {
        if (depth > kJsonMaxDepth) return Problem("nested too deeply");
        v.kind = JsonValue::Kind::Object;
        ++at_;
        SkipBlanks();
        if (Peek() == '}') return ++at_, true;
        for (;;) {
            SkipBlanks();
            if (Peek() != '"') return Problem("a property name in double quotes is expected");
            const std::size_t nameAt = at_;
            std::string name;
            if (!String(name)) return false;
            if (v.Find(name)) {
                at_ = nameAt;
                return Problem("duplicate property name");
            }
            SkipBlanks();
            if (Peek() != ':') return Problem("':' is expected after a property name");
            ++at_;
            SkipBlanks();
            v.members.emplace_back(std::move(name), JsonValue());
            if (!Value(v.members.back().second, depth)) return false;
            SkipBlanks();
            if (Peek() == ',') {
                ++at_;
                continue;
            }
            if (Peek() == '}') return ++at_, true;
            return Problem("',' or '}' is expected");
        }
    }

    bool Array(JsonValue& v, int depth) {
        if (depth > kJsonMaxDepth) return Problem("nested too deeply");
        v.kind = JsonValue::Kind::Array;
        ++at_;
        SkipBlanks();
        if (Peek() == ']') return ++at_, true;
        for (;;) {
            SkipBlanks();
            v.items.emplace_back();
            if (!Value(v.items.back(), depth)) return false;
            SkipBlanks();
            if (Peek() == ',') {
                ++at_;
                continue;
            }
            if (Peek() == ']') return ++at_, true;
            return Problem("',' or ']' is expected");
        }
    }

    bool Hex4(std::uint32_t* out) {
        *out = 0;
        for (int i = 0; i < 4; ++i, ++at_) {
            const char c = Peek();
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return Problem("invalid \\u escape");
            *out = *out * 16 + static_cast<std::uint32_t>(d);
        }
        return true;
    }

    // The input is well-formed UTF-8 already: bytes from 0x80 up are copied as they are.
    bool String(std::string& out) {
        ++at_;
        for (;;) {
            if (End()) return Problem("unterminated string");
            const unsigned char c = static_cast<unsigned char>(s_[at_]);
            if (c == '"') return ++at_, true;
            if (c < 0x20) return Problem("control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                ++at_;
                continue;
            }
            ++at_;
            const char e = Peek();
            ++at_;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (!Hex4(&cp)) return false;
                    if (cp >= 0xDC00 && cp < 0xE000) return Problem("unpaired surrogate escape");
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        std::uint32_t low = 0;
                        if (Peek() != '\\' || at_ + 1 >= s_.size() || s_[at_ + 1] != 'u')
                            return Problem("unpaired surrogate escape");
                        at_ += 2;
                        if (!Hex4(&low)) return false;
                        if (low < 0xDC00 || low >= 0xE000) return Problem("unpaired surrogate escape");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default: --at_; return Problem("invalid escape");
            }
        }
    }

    bool Digits() {
        const std::size_t from = at_;
        while (!End() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
        return at_ > from;
    }

    bool Number(JsonValue& v) {
        const std::size_t from = at_;
        if (Peek() == '-') ++at_;
        if (Peek() == '0') {
            ++at_;
            if (Peek() >= '0' && Peek() <= '9') return Problem("leading zero in a number");
        } else if (!Digits()) {
            return Problem("invalid number");
        }
        if (Peek() == '.') {
            ++at_;
            if (!Digits()) return Problem("invalid number");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (Peek() == '+' || Peek() == '-') ++at_;
            if (!Digits()) return Problem("invalid number");
        }
        v.kind = JsonValue::Kind::Number;
        v.text = s_.substr(from, at_ - from);
        return true;
    }

    const std::string& s_;
    std::size_t at_ = 0;
    std::string problem_;
};

}  // namespace

const JsonValue* JsonValue::Find(const std::string& name) const {
    for (const auto& m : members)
        if (m.first == name) return &m.second;
    return nullptr;
}

std::size_t FirstInvalidUtf8(const std::string& bytes) {
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t cp = 0, least = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2, cp = c & 0x1F, least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, cp = c & 0x0F, least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, cp = c & 0x07, least = 0x10000;
        } else {
            return i;  // a continuation byte out of place, C0/C1 (always overlong) or F5..FF
        }
        if (i + length > n) return i;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char d = static_cast<unsigned char>(bytes[i + k]);
            if (!IsContinuation(d)) return i;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return i;
        i += length;
    }
    return std::string::npos;
}

std::optional<JsonValue> ParseJson(const std::string& bytes, std::string* error) {
    auto fail = [error](const std::string& text) -> std::optional<JsonValue> {
        if (error) *error = text;
        return std::nullopt;
    };
    if (bytes.size() > kJsonInputMaxBytes)
        return fail("the input is larger than " + std::to_string(kJsonInputMaxBytes) + " bytes");
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return fail("the input starts with a byte-order mark");
    const std::size_t bad = FirstInvalidUtf8(bytes);
    if (bad != std::string::npos) return fail("the input is not valid UTF-8 at byte " + std::to_string(bad));
    return Parser(bytes).Document(error);
}

}  // namespace korvane
