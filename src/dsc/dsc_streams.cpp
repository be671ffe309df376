#include "dsc/dsc_streams.h"

#include "cli/log_texts.h"
#include "json/json_input.h"
#include "json/json_writer.h"

namespace korvane {

std::string TraceLine(TraceLevel level, const Str& text) {
    const char* key = level == TraceLevel::Error ? "error" : level == TraceLevel::Warn ? "warn" : "info";
    JsonWriter j(JsonWriter::Layout::Compact);
    j.BeginObject().Key(std::string(key)).String(text).EndObject();
    return j.Text();
}

unsigned InputDeadlineMs(const std::optional<Str>& setting) {
    if (!setting || setting->empty() || setting->size() > 5) return kInputDeadlineMs;
    unsigned ms = 0;
    for (wchar_t c : *setting) {
        if (c < L'0' || c > L'9') return kInputDeadlineMs;
        ms = ms * 10 + static_cast<unsigned>(c - L'0');
    }
    return ms >= 1 && ms <= kInputDeadlineMs ? ms : kInputDeadlineMs;
}

std::size_t InputMaxBytes() { return kJsonInputMaxBytes; }

std::string InputDidNotEnd(unsigned deadlineMs) {
    const unsigned seconds = (deadlineMs + 999) / 1000;
    return StrToUtf8(Fill(logtext::kDscInputDidNotEnd, {std::to_wstring(seconds)}));
}

}  // namespace korvane
