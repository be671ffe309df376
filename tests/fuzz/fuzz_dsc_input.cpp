// What the configuration engine, or anyone who can start the program, puts on standard input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dsc/dsc_document.h"
#include "json/json_input.h"
#include "fuzz_check.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<JsonValue> doc = ParseJson(bytes, &error);
    // Whatever is accepted is well-formed UTF-8 within the limit; a refusal always says why.
    if (doc) FUZZ_CHECK(FirstInvalidUtf8(bytes) == std::string::npos && bytes.size() <= kJsonInputMaxBytes);
    if (!doc) FUZZ_CHECK(!error.empty());

    const std::optional<DscInput> in = ReadDscInput(bytes, true, &error);
    if (!in) return 0;
    // An instance is an object (or nothing at all); what it asks for is among what it names.
    FUZZ_CHECK(!doc || doc->kind == JsonValue::Kind::Object);
    DscState state;
    for (const OptionInfo& p : kCatalogue) {
        if (in->on.Has(p.option)) FUZZ_CHECK(in->present.Has(p.option));
        state.on.Set(p.option, in->on.Has(p.option));
    }
    // The state written from it reads back as an instance asking the same.
    const std::optional<DscInput> again = ReadDscInput(StateLine(state), false, &error);
    FUZZ_CHECK(again.has_value());
    for (const OptionInfo& p : kCatalogue) FUZZ_CHECK(again->on.Has(p.option) == in->on.Has(p.option));
    return 0;
}
