// The JSON writer of everything the command line writes: objects, arrays, strings (escaped,
// UTF-8), booleans, integers and null. Indented by two blanks for documents people read (/report,
// the manifest); compact, on one line, for the configuration engine, which reads JSON Lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text.h"
#include "json/json_input.h"

namespace korvane {

class JsonWriter {
public:
    enum class Layout { Indented, Compact };
    explicit JsonWriter(Layout layout = Layout::Indented) : compact_(layout == Layout::Compact) {}
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The name of the next value in an object.
    JsonWriter& Key(const Str& name);
    JsonWriter& Key(const std::string& utf8);
    JsonWriter& String(const Str& value);
    JsonWriter& String(const std::string& utf8);
    JsonWriter& Bool(bool value);
    JsonWriter& Integer(std::int64_t value);
    JsonWriter& Unsigned(std::uint64_t value);
    JsonWriter& Null();
    // A value read with ParseJson, written again (numbers as they were written).
    JsonWriter& Value(const JsonValue& value);
    // The document so far, in UTF-8 without a byte-order mark, ending with a line break once the
    // outermost value is closed.
    const std::string& Text() const { return out_; }

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);
    struct Level {
        bool object;
        bool empty = true;
    };
    void NewLine();
    bool compact_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
    std::string out_;
};

// The string as a JSON string literal with its quotes: ", \ and control characters escaped,
// everything else as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string JsonString(const Str& value);

}  // namespace korvane
