// JSON as the configuration engine sends it on standard input, read strictly: one document of
// RFC 8259 and nothing a lenient reader would guess at.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

constexpr std::size_t kJsonInputMaxBytes = 64 * 1024;
// Deeper nesting than any input of ours could need is refused before it costs stack.
constexpr int kJsonMaxDepth = 32;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // String: decoded, in UTF-8; Number: as written
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;  // in the document's order; names unique

    const JsonValue* Find(const std::string& name) const;
};

// One JSON value with nothing but white space around it. Refused, with the reason in English:
// more than kJsonInputMaxBytes, anything but well-formed UTF-8 (overlong forms, surrogates, code
// points past U+10FFFF, stray or missing continuation bytes), a byte-order mark, comments,
// trailing commas, single quotes, unquoted names, a name twice in one object, raw control
// characters in a string, an unpaired surrogate escape, leading zeros, NaN or Infinity.
std::optional<JsonValue> ParseJson(const std::string& bytes, std::string* error);

// Where bytes stop being well-formed UTF-8; npos when they are.
std::size_t FirstInvalidUtf8(const std::string& bytes);

}  // namespace korvane
