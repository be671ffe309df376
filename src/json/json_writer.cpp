#include "json/json_writer.h"

namespace korvane {

std::string JsonString(const Str& value) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < value.size(); ++i) {
        std::uint32_t cp = static_cast<std::uint32_t>(value[i]);
        if (sizeof(wchar_t) == 2 || (cp >= 0xD800 && cp < 0xE000)) {
            // UTF-16: a high surrogate followed by a low one is one character; any other is not text.
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < value.size()) {
                const std::uint32_t lo = static_cast<std::uint32_t>(value[i + 1]);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    ++i;
                }
            }
            if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
        }
        if (cp > 0x10FFFF) cp = 0xFFFD;
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (cp < 0x20) {
                    out += "\\u00";
                    out += kHex[cp >> 4];
                    out += kHex[cp & 0xF];
                } else {
                    AppendUtf8(out, cp);
                }
        }
    }
    return out + "\"";
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (!level.empty) out_ += ",";
    level.empty = false;
    NewLine();
}

void JsonWriter::NewLine() {
    if (!compact_) out_ += "\n" + std::string(2 * levels_.size(), ' ');
}

void JsonWriter::Open(char bracket) {
    BeforeValue();
    out_ += bracket;
    levels_.push_back(Level{bracket == '{'});
}

void JsonWriter::Close(char bracket) {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) NewLine();
    out_ += bracket;
    if (levels_.empty()) out_ += "\n";
}

JsonWriter& JsonWriter::BeginObject() {
    Open('{');
    return *this;
}
JsonWriter& JsonWriter::EndObject() {
    Close('}');
    return *this;
}
JsonWriter& JsonWriter::BeginArray() {
    Open('[');
    return *this;
}
JsonWriter& JsonWriter::EndArray() {
    Close(']');
    return *this;
}

JsonWriter& JsonWriter::Key(const Str& name) {
    BeforeValue();
    out_ += JsonString(name) + (compact_ ? ":" : ": ");
    afterKey_ = true;
    return *this;
}
JsonWriter& JsonWriter::Key(const std::string& utf8) { return Key(Utf8ToStr(utf8)); }

JsonWriter& JsonWriter::String(const Str& value) {
    BeforeValue();
    out_ += JsonString(value);
    return *this;
}
JsonWriter& JsonWriter::String(const std::string& utf8) { return String(Utf8ToStr(utf8)); }
JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}
JsonWriter& JsonWriter::Integer(std::int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}
JsonWriter& JsonWriter::Unsigned(std::uint64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}
JsonWriter& JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::Value(const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::Null: Null(); break;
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
