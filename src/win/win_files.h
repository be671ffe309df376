// The engine's files (FileApi) on Win32: the working folder's files, reached through its handle and
// never through a link (file_walk.h), and the code pages; the protected restore script's file in
// win_protected_file.cpp.
#pragma once
#include "win/win.h"

#include "engine/platform.h"

namespace korvane::win {

class WinFiles : public FileApi {
public:
    bool FileExists(const Str& path) override;
    bool PathExists(const Str& path) override;
    bool CreateNewEmptyFile(const Str& path) override;
    bool DeleteFile(const Str& path) override;
    std::optional<Str> FindFirstName(const Str& path) override;
    bool ReadAll(const Str& path, std::size_t maxBytes, Bytes* out, Str* reason) override;
    bool WriteAll(const Str& path, const Bytes& data, Str* reason) override;
    bool WriteProtected(const Str& path, const Bytes& data, Str* reason) override;
    bool ProtectedAsWritten(const Str& path) override;
    unsigned AnsiCodePage() override;
    Str FromCodePage(unsigned codePage, const Bytes& bytes) override;
    Bytes ToCodePage(unsigned codePage, const Str& text) override;
};

}  // namespace korvane::win
