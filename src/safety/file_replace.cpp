#include "safety/file_replace.h"

#include <algorithm>
#include <set>
#include <string>

namespace korvane {

namespace {
constexpr long kErrWriteFault = 29;  // ERROR_WRITE_FAULT
constexpr long kErrFileExists = 80;  // ERROR_FILE_EXISTS
constexpr std::size_t kChunk = 1u << 20;

Str TemporaryName(const Str& name, int n) { return name + L"." + std::to_wstring(n) + L".tmp"; }
}  // namespace

bool IsTemporaryNameOf(const Str& name, const Str& candidate) {
    const Str prefix = AsciiUpper(name) + L".", suffix = L".TMP";
    const Str upper = AsciiUpper(candidate);
    if (upper.size() <= prefix.size() + suffix.size() || upper.compare(0, prefix.size(), prefix) != 0 ||
        upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const Str digits = upper.substr(prefix.size(), upper.size() - prefix.size() - suffix.size());
    return std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool ReplaceFileContent(FileReplaceSteps& steps, const Str& name, const Bytes& data, Str* reason) {
    auto fail = [&](Str text) {
        if (reason) *reason = std::move(text);
        return false;
    };
    // Left over by a run that could not finish, or planted: removed, so that they neither pile up
    // nor use up the names.
    std::set<Str> kept;
    for (const Str& leftover : steps.Names())
        if (IsTemporaryNameOf(name, leftover) && !steps.Remove(leftover)) kept.insert(AsciiUpper(leftover));

    FileReplaceSteps::Handle file = 0;
    Str temp;
    bool created = false;
    // A name that exists is never opened: the next one is tried. Names kept above do not count.
    for (int n = 1, taken = 0; taken < kReplaceNameAttempts && !created; ++n) {
        temp = TemporaryName(name, n);
        if (kept.count(AsciiUpper(temp))) continue;
        switch (steps.CreateNew(temp, &file)) {
            case FileReplaceSteps::Created::Yes: created = true; break;
            case FileReplaceSteps::Created::NameTaken: ++taken; break;
            case FileReplaceSteps::Created::Failed: return fail(steps.FailureText());
        }
    }
    if (!created) return fail(steps.ErrorText(kErrFileExists));

    Str failure;
    bool ok = true;
    for (std::size_t done = 0; ok && done < data.size();) {
        std::size_t wrote = 0;
        if (!steps.Write(file, data.data() + done, std::min(data.size() - done, kChunk), &wrote)) {
            failure = steps.FailureText();
            ok = false;
        } else if (wrote == 0) {
            // Success without progress would loop for ever.
            failure = steps.ErrorText(kErrWriteFault);
            ok = false;
        }
        done += wrote;
    }
    if (ok && !steps.Flush(file)) failure = steps.FailureText(), ok = false;
    if (ok && !steps.CarryOver(name, file)) failure = steps.FailureText(), ok = false;
    if (ok && !steps.Rename(file, name)) failure = steps.FailureText(), ok = false;
    steps.Close(file);
    if (ok) return true;
    // Never renamed: the temporary file still has its own name.
    steps.Remove(temp);
    return fail(failure);
}

}  // namespace korvane
