#include "safety/path_walk.h"

namespace korvane {

namespace {

bool StartsWith(const Str& s, const wchar_t* prefix) { return s.compare(0, Str(prefix).size(), prefix) == 0; }

// The length of "\\server\share\" from start (the server's first character); npos when incomplete.
size_t AfterServerShare(const Str& path, size_t start) {
    const size_t server = path.find(L'\\', start);
    if (server == Str::npos || server == start) return Str::npos;
    const size_t share = path.find(L'\\', server + 1);
    if (share == Str::npos || share == server + 1) return Str::npos;
    return share + 1;
}

}  // namespace

std::optional<WalkPath> SplitForWalk(const Str& fullPath, Str* reason) {
    auto refuse = [&](const Str& why) -> std::optional<WalkPath> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    if (auto device = DevicePathRefusal(fullPath)) return refuse(*device);
    size_t rootLength = Str::npos;
    if (IsDriveRootAt(fullPath, 0))
        rootLength = 3;
    else if (IsLocalDevicePrefix(fullPath) && IsDriveRootAt(fullPath, 4))
        rootLength = 7;
    else if (IsLocalDevicePrefix(fullPath) && IsUncAfterPrefix(fullPath))
        rootLength = AfterServerShare(fullPath, 8);
    else if (StartsWith(fullPath, L"\\\\") && !IsLocalDevicePrefix(fullPath))
        rootLength = AfterServerShare(fullPath, 2);
    if (rootLength == Str::npos || rootLength >= fullPath.size()) return refuse(L"неверный путь");
    WalkPath walk;
    walk.root = fullPath.substr(0, rootLength);
    std::vector<Str> names;
    for (size_t start = rootLength;;) {
        const size_t end = fullPath.find(L'\\', start);
        names.push_back(fullPath.substr(start, end == Str::npos ? Str::npos : end - start));
        if (end == Str::npos) break;
        start = end + 1;
    }
    for (const Str& name : names) {
        // ":" names a stream of a file; "." and ".." would leave the folder just checked.
        if (name.empty() || name == L"." || name == L".." || name.find(L':') != Str::npos)
            return refuse(L"неверный путь");
    }
    walk.file = names.back();
    names.pop_back();
    walk.folders = names;
    return walk;
}

void ReleaseWalk(PathWalkSteps& steps, Walked* walked) {
    if (walked->file) steps.Close(walked->file);
    walked->file = 0;
    for (auto it = walked->folders.rbegin(); it != walked->folders.rend(); ++it) steps.Close(*it);
    walked->folders.clear();
}

bool WalkToFolder(PathWalkSteps& steps, const Str& fullPath, bool createMissing, Walked* walked, Str* reason) {
    auto refuse = [&](const Str& why) {
        ReleaseWalk(steps, walked);
        if (reason) *reason = why;
        return false;
    };
    const std::optional<WalkPath> path = SplitForWalk(fullPath, reason);
    if (!path) return refuse(reason ? *reason : Str());
    PathWalkSteps::Handle handle = 0;
    Str shown = path->root;
    switch (steps.OpenRoot(path->root, &handle)) {
        case PathWalkSteps::Found::Folder: break;
        default: return refuse(L"не удалось открыть \"" + shown + L"\": " + steps.FailureText());
    }
    walked->folders.push_back(handle);
    for (const Str& name : path->folders) {
        if (shown.back() != L'\\') shown += L'\\';
        shown += name;
        PathWalkSteps::Found found = steps.OpenFolder(walked->Folder(), name, &handle);
        if (found == PathWalkSteps::Found::Missing && createMissing) {
            if (!steps.CreateFolder(walked->Folder(), name, &handle))
                return refuse(L"не удалось создать папку \"" + shown + L"\": " + steps.FailureText());
            found = PathWalkSteps::Found::Folder;
        }
        switch (found) {
            case PathWalkSteps::Found::Folder: walked->folders.push_back(handle); continue;
            case PathWalkSteps::Found::Link:
                return refuse(L"папка \"" + shown +
                              L"\" — точка соединения или символьная ссылка, путь через неё не принимается");
            case PathWalkSteps::Found::Missing: return refuse(L"папка \"" + shown + L"\" не найдена");
            case PathWalkSteps::Found::Failed:
                return refuse(L"не удалось открыть папку \"" + shown + L"\": " + steps.FailureText());
            default: return refuse(L"\"" + shown + L"\" — не папка");
        }
    }
    return true;
}

bool OpenWalkedFile(PathWalkSteps& steps, Walked* walked, const Str& name, PathWalkSteps::Access access, Str* reason) {
    auto refuse = [&](const Str& why) {
        if (reason) *reason = why;
        return false;
    };
    PathWalkSteps::Handle handle = 0;
    switch (steps.OpenFile(walked->Folder(), name, access, &handle)) {
        case PathWalkSteps::Found::File: walked->file = handle; return true;
        case PathWalkSteps::Found::Folder: return refuse(L"это папка, а не файл");
        case PathWalkSteps::Found::Link:
            return refuse(L"это символьная ссылка или точка соединения, путь через неё не принимается");
        case PathWalkSteps::Found::Device: return refuse(L"это не файл на диске");
        default: return refuse(steps.FailureText());
    }
}

bool WalkToFile(PathWalkSteps& steps, const Str& fullPath, PathWalkSteps::Access access, Walked* walked, Str* reason) {
    if (!WalkToFolder(steps, fullPath, access == PathWalkSteps::Access::Append, walked, reason)) return false;
    if (OpenWalkedFile(steps, walked, SplitForWalk(fullPath, nullptr)->file, access, reason)) return true;
    ReleaseWalk(steps, walked);
    return false;
}

bool IsBareName(const Str& path) {
    return !path.empty() && path != L"." && path != L".." && path.find_first_of(L"\\/:") == Str::npos;
}

}  // namespace korvane
