// Opening a file named on the command line so that no folder on its way can be swapped for a link
// between check and use: the path is walked from its root, each folder opened relative to the one
// before without following a reparse point, and the file opened relative to the last. Symbolic links
// and junctions (name surrogates) are refused; other reparse points (cloud placeholders,
// deduplicated or compressed files) are ordinary files and folders.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>
#include "engine/path_form.h"
#include "engine/text.h"

namespace korvane {

// A full path in the parts the walk opens.
struct WalkPath {
    Str root;                  // "C:\", "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\": opened by name
    std::vector<Str> folders;  // each opened in the one before
    Str file;
};

// nullopt, with the reason, for a device or volume path, a path without a drive or share root, an
// empty name or one that is "." or ".." or names a stream (":"), and a trailing backslash.
std::optional<WalkPath> SplitForWalk(const Str& fullPath, Str* reason);

// The Win32 calls of the walk. Handles are held until closed: a folder held cannot be renamed or
// removed (no delete sharing), so the chain stays as it was checked.
class PathWalkSteps {
public:
    using Handle = std::uintptr_t;
    enum class Found { Folder, File, Link, Device, Missing, Failed };
    enum class Access { Read, Append };
    virtual ~PathWalkSteps() = default;
    // The root by its name: Folder, Missing or Failed.
    virtual Found OpenRoot(const Str& root, Handle* out) = 0;
    // name in folder, never through a link: Folder (out set), File (not a folder), Link, Missing or Failed.
    virtual Found OpenFolder(Handle folder, const Str& name, Handle* out) = 0;
    virtual bool CreateFolder(Handle folder, const Str& name, Handle* out) = 0;
    // name in folder, never through a link; Append creates a missing file. File (out set), Folder,
    // Link, Device (not a disk file), Missing or Failed.
    virtual Found OpenFile(Handle folder, const Str& name, Access access, Handle* out) = 0;
    virtual void Close(Handle h) = 0;
    virtual Str FailureText() = 0;  // the system's reason for the last Failed or Missing
};

// What a walk holds: the folders, outermost first, and the file when one was opened.
struct Walked {
    std::vector<PathWalkSteps::Handle> folders;
    PathWalkSteps::Handle file = 0;
    PathWalkSteps::Handle Folder() const { return folders.empty() ? 0 : folders.back(); }
};

// Opens the folders of fullPath down to the file's, creating missing ones when asked. False with
// the reason in Russian (naming the folder) and nothing held.
bool WalkToFolder(PathWalkSteps& steps, const Str& fullPath, bool createMissing, Walked* walked, Str* reason);

// WalkToFolder, then the file itself (Append: missing folders and the file are created). The reason
// says what the file is when it is refused.
bool WalkToFile(PathWalkSteps& steps, const Str& fullPath, PathWalkSteps::Access access, Walked* walked, Str* reason);

// Opens the file name in the last folder walked (WalkToFile's last step), into walked->file; on
// refusal false with the reason, and the folders still held.
bool OpenWalkedFile(PathWalkSteps& steps, Walked* walked, const Str& name, PathWalkSteps::Access access, Str* reason);

// Closes what the walk holds, the file first.
void ReleaseWalk(PathWalkSteps& steps, Walked* walked);

// A name without any folder or drive ("Save", "office.save"): a file of the working folder, which the
// running program holds (it can be neither renamed nor removed meanwhile), so it is opened there
// rather than walked to. "." and ".." are not names.
bool IsBareName(const Str& path);

}  // namespace korvane
