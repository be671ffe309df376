#include "cli/json_line.h"

namespace korvane {

namespace {

// Quotes, backslashes and control characters escaped; the text is well-formed UTF-8 already.
std::string Quoted(const std::string& utf8) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

}  // namespace

void JsonLine::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (empty_.empty()) return;
    if (!empty_.back()) out_ += ",";
    empty_.back() = false;
}

JsonLine& JsonLine::BeginObject() {
    BeforeValue();
    out_ += "{";
    empty_.push_back(true);
    return *this;
}

JsonLine& JsonLine::EndObject() {
    empty_.pop_back();
    out_ += "}";
    if (empty_.empty()) out_ += "\n";
    return *this;
}

JsonLine& JsonLine::BeginArray() {
    BeforeValue();
    out_ += "[";
    empty_.push_back(true);
    return *this;
}

JsonLine& JsonLine::EndArray() {
    empty_.pop_back();
    out_ += "]";
    if (empty_.empty()) out_ += "\n";
    return *this;
}

JsonLine& JsonLine::Key(const std::string& name) {
    BeforeValue();
    out_ += Quoted(name) + ":";
    afterKey_ = true;
    return *this;
}

JsonLine& JsonLine::String(const std::string& utf8) {
    BeforeValue();
    out_ += Quoted(utf8);
    return *this;
}

// An unpaired surrogate becomes U+FFFD, so the line stays well-formed UTF-8.
JsonLine& JsonLine::String(const Str& value) {
    Str text = value;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned c = static_cast<unsigned>(text[i]);
        const bool high = c >= 0xD800 && c < 0xDC00, low = c >= 0xDC00 && c < 0xE000;
        const bool paired =
            sizeof(wchar_t) == 2 && high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        if (paired)
            ++i;
        else if (high || low)
            text[i] = static_cast<wchar_t>(0xFFFD);
    }
    return String(StrToUtf8(text));
}

JsonLine& JsonLine::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::Integer(std::int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::Value(const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::Null: BeforeValue(), out_ += "null"; break;
        case JsonValue::Kind::Boolean: Bool(value.boolean); break;
        case JsonValue::Kind::Number: BeforeValue(), out_ += value.text; break;
        case JsonValue::Kind::String: String(value.text); break;
        case JsonValue::Kind::Array:
            BeginArray();
            for (const JsonValue& item : value.items) Value(item);
            EndArray();
            break;
        case JsonValue::Kind::Object:
            BeginObject();
            for (const auto& [name, member] : value.members) Key(name).Value(member);
            EndObject();
            break;
    }
    return *this;
}

}  // namespace korvane
