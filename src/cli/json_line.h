// JSON written as one line, as the configuration engine reads a resource's output (JSON Lines):
// objects, arrays, strings (escaped, UTF-8), booleans, integers; no blanks, no line break inside.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/json_input.h"
#include "engine/text.h"

namespace korvane {

class JsonLine {
public:
    JsonLine& BeginObject();
    JsonLine& EndObject();
    JsonLine& BeginArray();
    JsonLine& EndArray();
    // The name of the next value in an object.
    JsonLine& Key(const std::string& name);
    JsonLine& String(const std::string& utf8);
    JsonLine& String(const Str& value);
    JsonLine& Bool(bool value);
    JsonLine& Integer(std::int64_t value);
    // A value read with ParseJson, written again on this line (numbers as they were written).
    JsonLine& Value(const JsonValue& value);
    // The line so far, in UTF-8 without a byte-order mark; "\n" follows once the outermost value is closed.
    const std::string& Text() const { return out_; }

private:
    void BeforeValue();
    std::vector<bool> empty_;  // per open level: nothing written in it yet
    bool afterKey_ = false;
    std::string out_;
};

}  // namespace korvane
