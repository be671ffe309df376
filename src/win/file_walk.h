// Files opened relative to folders already open (NtCreateFile with a root directory), never through
// a symbolic link or junction: the steps of safety/path_walk.h and safety/file_replace.h on Win32.
#pragma once
#include "win/win.h"

#include "safety/file_replace.h"
#include "safety/path_walk.h"

namespace korvane::win {

class WinPathWalk : public PathWalkSteps {
public:
    Found OpenRoot(const Str& root, Handle* out) override;
    Found OpenFolder(Handle folder, const Str& name, Handle* out) override;
    bool CreateFolder(Handle folder, const Str& name, Handle* out) override;
    Found OpenFile(Handle folder, const Str& name, Access access, Handle* out) override;
    void Close(Handle h) override;
    Str FailureText() override;
    // The working folder through the handle the process keeps on it (never by its path).
    bool OpenWorkingFolder(Handle* out);

private:
    DWORD error_ = 0;
};

// The folder of the file at path, held in walked; *name gets the file's name. A bare name is in
// the working folder (through its handle; without one, its path walked); any other path is walked
// (path_walk.h) after GetFullPathNameW, its missing folders created when asked. False with the
// reason in Russian.
bool WalkToFileFolder(WinPathWalk& steps, const Str& path, bool createMissing, Walked* walked, Str* name, Str* reason);

// WalkToFileFolder, then the file opened in it (Append creates it).
bool OpenFileByWalk(WinPathWalk& steps, const Str& path, PathWalkSteps::Access access, Walked* walked, Str* reason);

// The owner and access rights of the file at path, found as WalkToFileFolder finds it and never
// through a link under its name: the descriptor (LocalFree it) with *owner and *dacl in it; null
// when there is no plain file or its descriptor cannot be read.
PSECURITY_DESCRIPTOR FileSecurity(const Str& path, PSID* owner, PACL* dacl);

// The replacement steps (file_replace.h) in one open folder.
class WinFolderReplace : public FileReplaceSteps {
public:
    explicit WinFolderReplace(HANDLE folder) : folder_(folder) {}
    Created CreateNew(const Str& name, Handle* out) override;
    bool Write(Handle file, const std::uint8_t* data, std::size_t size, std::size_t* written) override;
    bool Flush(Handle file) override;
    bool CarryOver(const Str& name, Handle file) override;
    bool Rename(Handle file, const Str& name) override;
    void Close(Handle file) override;
    bool Remove(const Str& name) override;
    std::vector<Str> Names() override;
    Str FailureText() override;
    Str ErrorText(long code) override;

protected:
    bool Fail(DWORD error);

private:
    bool CopyStreams(HANDLE from, HANDLE to);
    HANDLE folder_;
    DWORD error_ = 0;
};

}  // namespace korvane::win
