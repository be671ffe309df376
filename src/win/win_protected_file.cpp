// The restore script's file: written with access rights of its own, and checked for them.
#include "win/win_files.h"

#include <aclapi.h>
#include <sddl.h>

#include "win/file_walk.h"

namespace korvane::win {

namespace {

// Owner Administrators; SYSTEM and Administrators full control, Users read; nothing inherited.
constexpr wchar_t kProtectedFile[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)";

// The restore script's replacement: the new file takes a protected descriptor of its own, never
// what stood under the name (which anyone may have planted).
class ProtectedFolderReplace : public WinFolderReplace {
public:
    using WinFolderReplace::WinFolderReplace;
    bool CarryOver(const Str&, Handle file) override {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedFile, SDDL_REVISION_1, &sd, nullptr))
            return Fail(GetLastError());
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
        const DWORD error = SetSecurityInfo(reinterpret_cast<HANDLE>(file), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
        LocalFree(sd);
        // A file system without access rights (FAT) keeps none.
        return error == ERROR_SUCCESS || error == ERROR_NOT_SUPPORTED || Fail(error);
    }
};

}  // namespace

bool WinFiles::WriteProtected(const Str& path, const Bytes& data, Str* reason) {
    WinPathWalk steps;
    Walked walked;
    Str name;
    if (!WalkToFileFolder(steps, path, false, &walked, &name, reason)) return false;
    ProtectedFolderReplace replace(reinterpret_cast<HANDLE>(walked.Folder()));
    const bool ok = ReplaceFileContent(replace, name, data, reason);
    ReleaseWalk(steps, &walked);
    return ok;
}

namespace {

bool IsAdministrators(PSID sid) {
    return sid && (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid));
}

// The access rights of kProtectedFile, in any order, and nothing else: no inherited entry, no other
// trustee, no more rights.
bool HasTheProtectedEntries(PACL dacl) {
    struct Wanted {
        WELL_KNOWN_SID_TYPE sid;
        ACCESS_MASK rights;
        bool seen;
    } wanted[] = {{WinLocalSystemSid, FILE_ALL_ACCESS, false},
                  {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, false},
                  {WinBuiltinUsersSid, FILE_GENERIC_READ, false}};
    ACL_SIZE_INFORMATION size{};
    if (!dacl || !GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation) || size.AceCount != 3) return false;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || allowed->Header.AceFlags != 0) return false;
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        bool matched = false;
        for (Wanted& w : wanted)
            if (!w.seen && IsWellKnownSid(sid, w.sid) && allowed->Mask == w.rights) matched = w.seen = true;
        if (!matched) return false;
    }
    return true;
}

}  // namespace

bool WinFiles::ProtectedAsWritten(const Str& path) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = FileSecurity(path, &owner, &dacl);
    if (!sd) return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool as = IsAdministrators(owner) && GetSecurityDescriptorControl(sd, &control, &revision) &&
                    (control & SE_DACL_PROTECTED) && HasTheProtectedEntries(dacl);
    LocalFree(sd);
    return as;
}

}  // namespace korvane::win
