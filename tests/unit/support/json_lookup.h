// Lookups in the JSON a test reads back: a member that is not there fails the test and names it,
// where a null pointer would end the whole binary and hide every later test's result.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "json/json_input.h"

namespace korvane::test {

inline const JsonValue& JsonPath(const JsonValue& from, std::initializer_list<std::string> names) {
    static const JsonValue kMissing;  // null: what follows reads an empty text, no members, no items
    const JsonValue* at = &from;
    std::string path;
    for (const std::string& name : names) {
        const JsonValue* next = at->Find(name);
        if (!next) {
            ADD_FAILURE() << "no member \"" << name << "\" in " << (path.empty() ? "the document" : path);
            return kMissing;
        }
        path += (path.empty() ? "" : ".") + name;
        at = next;
    }
    return *at;
}

// At(state, "systemDrive", "kind"): the member at the end of the names, each in the one before.
template <class... Names> const JsonValue& At(const JsonValue& from, const Names&... names) {
    return JsonPath(from, {std::string(names)...});
}

}  // namespace korvane::test
