// Replacing a file's content without writing through its name: the data goes into a new file beside
// it, which is given what the old file had (its access rights, attributes and streams, as
// ReplaceFileW keeps them) and then takes the name over. A link planted under the name is replaced,
// never followed, and a failed write leaves the old file as it was.
#pragma once
#include "engine/text.h"
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

// The file-system steps in one folder, each a Win32 call on names in that folder; false: failed,
// with the system's reason in FailureText.
class FileReplaceSteps {
public:
    using Handle = std::uintptr_t;
    enum class Created { Yes, NameTaken, Failed };
    virtual ~FileReplaceSteps() = default;
    // Create-new only, not following a link under the name.
    virtual Created CreateNew(const Str& name, Handle* out) = 0;
    // One WriteFile call; *written may be less than size.
    virtual bool Write(Handle file, const std::uint8_t* data, std::size_t size, std::size_t* written) = 0;
    virtual bool Flush(Handle file) = 0;  // FlushFileBuffers
    // Gives file what the file called name has: the access rights of its security descriptor (and
    // whether they are inherited), its hidden, system, archive and not-indexed attributes, its named
    // streams. True with nothing done when there is no such file, or it is a link (never read through).
    virtual bool CarryOver(const Str& name, Handle file) = 0;
    // file takes name over, replacing what has it (a link under it is replaced itself).
    virtual bool Rename(Handle file, const Str& name) = 0;
    virtual void Close(Handle file) = 0;
    virtual bool Remove(const Str& name) = 0;  // the name itself is deleted (a link, never its target)
    virtual std::vector<Str> Names() = 0;      // every name in the folder
    virtual Str FailureText() = 0;             // the reason of the last failed step
    virtual Str ErrorText(long code) = 0;
};

// How many temporary names ("<name>.<n>.tmp") are tried that turn out taken after the leftovers
// were removed (something creates them meanwhile) before giving up.
constexpr int kReplaceNameAttempts = 100;

// "<name>.<digits>.tmp", the temporary names of this program (ASCII case ignored).
bool IsTemporaryNameOf(const Str& name, const Str& candidate);

// Writes data to the file name through a temporary file beside it. Leftover temporary files of
// this program's naming are removed first. On failure: false, *reason the system's text, the file
// untouched and the temporary file removed.
bool ReplaceFileContent(FileReplaceSteps& steps, const Str& name, const Bytes& data, Str* reason);

}  // namespace korvane
