// Files named on the command line are opened by walking their path: each folder relative to the one
// before, never through a link, and nothing that is not a file on a disk.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "safety/path_walk.h"
#include "machine.h"

namespace korvane::test {
namespace {

// A disk of folders, files, links and devices, by lower-case full path ("c:\korvane").
struct FakeDisk : PathWalkSteps {
    enum class What { Folder, File, Link, Device };
    std::map<std::string, What> items = {{"c:\\", What::Folder}};
    std::map<Handle, std::string> handles;  // open ones
    std::vector<std::string> opened;        // every path asked for, in order
    std::set<std::string> created;
    Handle next = 1;

    static std::string Lower(std::string s) {
        for (auto& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return s;
    }
    std::string In(Handle folder, const Str& name) {
        const std::string& dir = handles.at(folder);
        return dir + (dir.back() == '\\' ? "" : "\\") + Lower(Narrow(name));
    }
    Found Hand(const std::string& path, Handle* out, Found as) {
        *out = next++;
        handles[*out] = path;
        return as;
    }
    Found Classify(const std::string& path) {
        opened.push_back(path);
        auto it = items.find(path);
        if (it == items.end()) return Found::Missing;
        switch (it->second) {
            case What::Folder: return Found::Folder;
            case What::File: return Found::File;
            case What::Link: return Found::Link;
            case What::Device: return Found::Device;
        }
        return Found::Failed;
    }
    Found OpenRoot(const Str& root, Handle* out) override {
        const std::string path = Lower(Narrow(root));
        const Found f = Classify(path);
        return f == Found::Folder ? Hand(path, out, f) : f;
    }
    Found OpenFolder(Handle folder, const Str& name, Handle* out) override {
        const std::string path = In(folder, name);
        const Found f = Classify(path);
        return f == Found::Folder ? Hand(path, out, f) : (f == Found::Device ? Found::File : f);
    }
    bool CreateFolder(Handle folder, const Str& name, Handle* out) override {
        const std::string path = In(folder, name);
        items[path] = What::Folder;
        created.insert(path);
        Hand(path, out, Found::Folder);
        return true;
    }
    Found OpenFile(Handle folder, const Str& name, Access access, Handle* out) override {
        const std::string path = In(folder, name);
        Found f = Classify(path);
        if (f == Found::Missing && access == Access::Append) {
            items[path] = What::File;
            created.insert(path);
            f = Found::File;
        }
        return f == Found::File ? Hand(path, out, f) : f;
    }
    void Close(Handle h) override { EXPECT_EQ(handles.erase(h), 1u) << h; }
    Str FailureText() override { return L"The system cannot find the file specified"; }
};

TEST(SplitForWalk, DriveAndShareForms) {
    struct Case {
        const wchar_t* path;
        const wchar_t* root;
        std::vector<Str> folders;
        const wchar_t* file;
    };
    for (const Case& c : {
             Case{L"C:\\Korvane\\office.save", L"C:\\", {L"Korvane"}, L"office.save"},
             Case{L"C:\\log.txt", L"C:\\", {}, L"log.txt"},
             Case{L"\\\\?\\D:\\a\\b\\f", L"\\\\?\\D:\\", {L"a", L"b"}, L"f"},
             Case{L"\\\\.\\D:\\f", L"\\\\.\\D:\\", {}, L"f"},
             Case{L"\\\\server\\share\\deploy\\office.save", L"\\\\server\\share\\", {L"deploy"}, L"office.save"},
             Case{L"\\\\?\\UNC\\server\\share\\f", L"\\\\?\\UNC\\server\\share\\", {}, L"f"},
         }) {
        SCOPED_TRACE(Narrow(c.path));
        Str reason;
        const auto walk = SplitForWalk(c.path, &reason);
        ASSERT_TRUE(walk) << Narrow(reason);
        EXPECT_EQ(walk->root, c.root);
        EXPECT_EQ(walk->folders, c.folders);
        EXPECT_EQ(walk->file, c.file);
    }
}

TEST(SplitForWalk, DevicesVolumesAndOddPathsAreRefused) {
    const Str device = L"путь к устройству или тому не принимается, только к файлу на диске";
    struct Case {
        const wchar_t* path;
        bool device;  // else an invalid path
    };
    for (const Case& c : {
             Case{L"\\\\.\\COM1", true},
             Case{L"\\\\.\\PhysicalDrive0", true},
             Case{L"\\\\?\\pipe\\korvane", true},
             Case{L"\\\\?\\Volume{9b8d0c5a-0000-0000-0000-100000000000}\\office.save", true},
             Case{L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy1\\office.save", true},
             Case{L"\\\\?\\C:", true},  // the volume itself
             Case{L"\\??\\C:\\office.save", true},
             Case{L"office.save", false},
             Case{L"C:office.save", false},
             Case{L"C:\\Korvane\\", false},
             Case{L"C:\\Korvane\\..\\Windows\\f", false},
             Case{L"C:\\Korvane\\.\\f", false},
             Case{L"C:\\Korvane\\\\f", false},
             Case{L"C:\\Korvane\\office.save:hidden", false},
             Case{L"\\\\server\\", false},
         }) {
        SCOPED_TRACE(Narrow(c.path));
        Str reason;
        EXPECT_FALSE(SplitForWalk(c.path, &reason));
        EXPECT_EQ(reason, c.device ? device : Str(L"неверный путь"));
        EXPECT_EQ(DevicePathRefusal(c.path).has_value(), c.device);
    }
    // A bare device name is a file's name in the folder it is opened in, never the device.
    EXPECT_FALSE(DevicePathRefusal(L"COM1"));
    EXPECT_FALSE(DevicePathRefusal(L"\\\\server\\share\\f"));
}

// A folder on the way, or the file itself, swapped for a junction or symbolic link: refused there,
// nothing beyond it opened, nothing left open.
TEST(WalkToFile, ALinkAtAnyStepIsRefused) {
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"c:\\deploy", "папка \"C:\\Deploy\" — точка соединения или символьная ссылка, путь через неё не принимается"},
        {"c:\\deploy\\office",
         "папка \"C:\\Deploy\\Office\" — точка соединения или символьная ссылка, путь через неё не принимается"},
        {"c:\\deploy\\office\\office.save",
         "это символьная ссылка или точка соединения, путь через неё не принимается"},
    };
    for (const auto& [link, why] : steps) {
        SCOPED_TRACE(link);
        FakeDisk d;
        d.items["c:\\deploy"] = FakeDisk::What::Folder;
        d.items["c:\\deploy\\office"] = FakeDisk::What::Folder;
        d.items["c:\\deploy\\office\\office.save"] = FakeDisk::What::File;
        d.items[link] = FakeDisk::What::Link;
        for (auto access : {PathWalkSteps::Access::Read, PathWalkSteps::Access::Append}) {
            Walked walked;
            Str reason;
            EXPECT_FALSE(WalkToFile(d, L"C:\\Deploy\\Office\\office.save", access, &walked, &reason));
            EXPECT_EQ(Narrow(reason), why);
            EXPECT_EQ(d.opened.back(), link);
            EXPECT_TRUE(d.handles.empty());
            EXPECT_TRUE(walked.folders.empty() && walked.file == 0);
            d.opened.clear();
        }
        EXPECT_TRUE(d.created.empty());
    }
}

TEST(WalkToFile, OpensEachStepInTheOneBeforeAndHoldsThem) {
    FakeDisk d;
    d.items["c:\\deploy"] = FakeDisk::What::Folder;
    d.items["c:\\deploy\\office.save"] = FakeDisk::What::File;
    Walked walked;
    Str reason;
    ASSERT_TRUE(WalkToFile(d, L"C:\\Deploy\\office.save", PathWalkSteps::Access::Read, &walked, &reason));
    EXPECT_EQ(d.opened, (std::vector<std::string>{"c:\\", "c:\\deploy", "c:\\deploy\\office.save"}));
    EXPECT_EQ(walked.folders.size(), 2u);
    EXPECT_EQ(d.handles.at(walked.file), "c:\\deploy\\office.save");
    EXPECT_EQ(d.handles.at(walked.Folder()), "c:\\deploy");
    ReleaseWalk(d, &walked);
    EXPECT_TRUE(d.handles.empty());
}

TEST(WalkToFile, WhatIsNotAFileOnTheWayOrAtTheEnd) {
    struct Case {
        const char* what;
        const wchar_t* path;
        PathWalkSteps::Access access;
        std::string reason;
        std::set<std::string> created;
    };
    const auto read = PathWalkSteps::Access::Read, append = PathWalkSteps::Access::Append;
    for (const Case& c : {
             Case{"a file on the way",
                  L"C:\\data\\target.txt\\log.txt",
                  append,
                  "\"C:\\data\\target.txt\" — не папка",
                  {}},
             Case{"a folder", L"C:\\data", read, "это папка, а не файл", {}},
             Case{"a device under a file's name", L"C:\\data\\com1", read, "это не файл на диске", {}},
             Case{"a missing folder, read", L"C:\\new\\office.save", read, "папка \"C:\\new\" не найдена", {}},
             Case{"a missing file, read",
                  L"C:\\data\\missing.save",
                  read,
                  "The system cannot find the file specified",
                  {}},
             Case{"a device path",
                  L"\\\\.\\COM1",
                  read,
                  "путь к устройству или тому не принимается, только к файлу на диске",
                  {}},
         }) {
        SCOPED_TRACE(c.what);
        FakeDisk d;
        d.items["c:\\data"] = FakeDisk::What::Folder;
        d.items["c:\\data\\target.txt"] = FakeDisk::What::File;
        d.items["c:\\data\\com1"] = FakeDisk::What::Device;
        Walked walked;
        Str reason;
        EXPECT_FALSE(WalkToFile(d, c.path, c.access, &walked, &reason));
        EXPECT_EQ(Narrow(reason), c.reason);
        EXPECT_EQ(d.created, c.created);
        EXPECT_TRUE(d.handles.empty());
    }
}

TEST(WalkToFile, AppendCreatesMissingFoldersAndTheFile) {
    FakeDisk d;
    Walked walked;
    Str reason;
    ASSERT_TRUE(WalkToFile(d, L"C:\\new\\deep\\run.log", PathWalkSteps::Access::Append, &walked, &reason));
    EXPECT_EQ(d.created, (std::set<std::string>{"c:\\new", "c:\\new\\deep", "c:\\new\\deep\\run.log"}));
    ReleaseWalk(d, &walked);
    // Only the file's folders are wanted, e.g. to write beside them: nothing is created without asking.
    FakeDisk e;
    EXPECT_FALSE(WalkToFolder(e, L"C:\\new\\office.save", false, &walked, &reason));
    EXPECT_EQ(Narrow(reason), "папка \"C:\\new\" не найдена");
    EXPECT_TRUE(e.created.empty());
}

}  // namespace
}  // namespace korvane::test
