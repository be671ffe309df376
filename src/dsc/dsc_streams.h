// The resource's standard streams as the configuration engine uses them: the steps on standard
// error as its trace lines, and how long and how much of standard input is read.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "engine/text.h"

namespace korvane {

// A resource's line on standard error as the configuration engine reads it (DSC 3.1 and later):
// one JSON object whose one member is the level, in lower case, holding the text. The engine
// shows it at that level; a line that is no such object it keeps only at its trace level.
enum class TraceLevel { Error, Warn, Info };
std::string TraceLine(TraceLevel level, const Str& text);

// How long /dsc waits for its standard input to end.
constexpr unsigned kInputDeadlineMs = 30000;

// The deadline a setting asks for (the end-to-end tests' KORVANE_INPUT_WAIT_MS): decimal digits
// for 1 to kInputDeadlineMs milliseconds. Anything else, or none, is kInputDeadlineMs: a setting
// can only shorten the wait, and an input cut short is refused, never read in part.
unsigned InputDeadlineMs(const std::optional<Str>& setting);

// The error line's text for an input that did not end by the deadline (English, for the engine).
std::string InputDidNotEnd(unsigned deadlineMs);

// The largest document /dsc accepts: standard input is read up to one byte more.
std::size_t InputMaxBytes();

}  // namespace korvane
