// "Save" and "Color" are replaced through a temporary file beside them, which is given what the old
// file had before it takes the name over.
#include <gtest/gtest.h>

#include <map>

#include "safety/file_replace.h"
#include "machine.h"

namespace korvane::test {
namespace {

// A folder of files; each step can be made to fail. A file's "rights" stand for what CarryOver gives.
struct FolderSteps : FileReplaceSteps {
    std::map<std::string, std::string> files, rights;
    std::set<std::string> links, undeletable;
    std::string failAt;         // "create", "write", "flush", "carry", "rename"
    bool writeNothing = false;  // WriteFile succeeds with 0 bytes
    std::vector<std::string> created, removed;
    std::vector<std::string> names;  // the temporary files' names by handle

    Created CreateNew(const Str& name, Handle* out) override {
        const std::string n = Narrow(name);
        if (failAt == "create") return Created::Failed;
        if (files.count(n)) return Created::NameTaken;
        files[n] = "";
        created.push_back(n);
        names.push_back(n);
        *out = names.size();
        return Created::Yes;
    }
    bool Write(Handle h, const std::uint8_t* data, std::size_t size, std::size_t* written) override {
        *written = 0;
        if (failAt == "write") return false;
        if (writeNothing) return true;
        files[names[h - 1]].append(reinterpret_cast<const char*>(data), size);
        *written = size;
        return true;
    }
    bool Flush(Handle) override { return failAt != "flush"; }
    bool CarryOver(const Str& name, Handle h) override {
        if (failAt == "carry") return false;
        const std::string n = Narrow(name);
        if (rights.count(n) && !links.count(n)) rights[names[h - 1]] = rights[n];
        return true;
    }
    bool Rename(Handle h, const Str& name) override {
        if (failAt == "rename") return false;
        const std::string from = names[h - 1], to = Narrow(name);
        files[to] = files[from];
        files.erase(from);
        links.erase(to);
        if (rights.count(from))
            rights[to] = rights[from];
        else
            rights.erase(to);
        rights.erase(from);
        return true;
    }
    void Close(Handle) override {}
    bool Remove(const Str& name) override {
        const std::string n = Narrow(name);
        if (undeletable.count(n)) return false;
        removed.push_back(n);
        return files.erase(n) > 0;
    }
    std::vector<Str> Names() override {
        std::vector<Str> out;
        for (const auto& [n, content] : files) out.push_back(Utf8ToStr(n));
        return out;
    }
    Str FailureText() override { return L"failed at " + Str(failAt.begin(), failAt.end()); }
    Str ErrorText(long code) override { return L"error " + std::to_wstring(code); }
};

const Bytes kNew = {'0', '1', '1'};

TEST(FileReplace, NewContentTakesTheNameWithTheOldFilesRights) {
    FolderSteps d;
    d.files["Save"] = "old";
    d.rights["Save"] = "the user: full control";
    Str reason;
    ASSERT_TRUE(ReplaceFileContent(d, L"Save", kNew, &reason));
    EXPECT_EQ(d.files, (std::map<std::string, std::string>{{"Save", "011"}}));
    EXPECT_EQ(d.rights, (std::map<std::string, std::string>{{"Save", "the user: full control"}}));

    // A link planted under the name is replaced, and nothing is taken from where it points.
    FolderSteps l;
    l.files["Save"] = "";
    l.links.insert("Save");
    l.rights["Save"] = "the target's";
    ASSERT_TRUE(ReplaceFileContent(l, L"Save", kNew, &reason));
    EXPECT_EQ(l.files["Save"], "011");
    EXPECT_FALSE(l.links.count("Save") || l.rights.count("Save"));
}

TEST(FileReplace, LeftoverTemporaryFilesAreRemovedAndNeverStopASave) {
    FolderSteps d;
    d.files["Save"] = "old";
    for (int n = 1; n <= kReplaceNameAttempts + 20; ++n) d.files["Save." + std::to_string(n) + ".tmp"] = "left";
    d.files["SAVE.7.TMP"] = "left";        // the same name to Windows
    d.files["Save.x.tmp"] = "the user's";  // not of this program's naming
    d.files["Color.1.tmp"] = "another file's";
    d.undeletable = {"Save.1.tmp", "Save.2.tmp"};  // in use, or denied
    ASSERT_TRUE(ReplaceFileContent(d, L"Save", kNew, nullptr));
    EXPECT_EQ(d.created, std::vector<std::string>{"Save.3.tmp"});
    EXPECT_EQ(d.files, (std::map<std::string, std::string>{{"Color.1.tmp", "another file's"},
                                                           {"Save", "011"},
                                                           {"Save.1.tmp", "left"},
                                                           {"Save.2.tmp", "left"},
                                                           {"Save.x.tmp", "the user's"}}));
}

TEST(FileReplace, NamesTakenWhileSavingAreSkippedWithinABound) {
    // Each name turns out taken when created: something makes them faster than they are tried.
    struct Racing : FolderSteps {
        Created CreateNew(const Str&, Handle*) override {
            ++tries;
            return Created::NameTaken;
        }
        int tries = 0;
    } r;
    Str reason;
    EXPECT_FALSE(ReplaceFileContent(r, L"Color", kNew, &reason));
    EXPECT_EQ(reason, L"error 80");  // ERROR_FILE_EXISTS
    EXPECT_EQ(r.tries, kReplaceNameAttempts);
}

TEST(FileReplace, AnyFailureLeavesTheOldFileAndRemovesTheTemporaryOne) {
    struct Case {
        const char* failAt;
        bool writeNothing;
        const wchar_t* reason;
    };
    for (const Case& c : {Case{"create", false, L"failed at create"}, Case{"write", false, L"failed at write"},
                          Case{"", true, L"error 29"}, Case{"flush", false, L"failed at flush"},
                          Case{"carry", false, L"failed at carry"}, Case{"rename", false, L"failed at rename"}}) {
        SCOPED_TRACE(c.failAt);
        FolderSteps d;
        d.files["Save"] = "old";
        d.failAt = c.failAt;
        d.writeNothing = c.writeNothing;
        Str reason;
        EXPECT_FALSE(ReplaceFileContent(d, L"Save", kNew, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(d.files, (std::map<std::string, std::string>{{"Save", "old"}}));
    }
}

TEST(FileReplace, EmptyContentIsWrittenWithoutAWrite) {
    FolderSteps d;
    d.writeNothing = true;  // would be an error if a write were attempted
    ASSERT_TRUE(ReplaceFileContent(d, L"Color", Bytes(), nullptr));
    EXPECT_EQ(d.files, (std::map<std::string, std::string>{{"Color", ""}}));
}

TEST(FileReplace, TemporaryNamesOfThisProgram) {
    for (const wchar_t* yes : {L"Save.1.tmp", L"save.100.TMP", L"Save.0123.tmp"})
        EXPECT_TRUE(IsTemporaryNameOf(L"Save", yes)) << Narrow(yes);
    for (const wchar_t* no : {L"Save.tmp", L"Save..tmp", L"Save.1.tmp.tmp", L"Save.1a.tmp", L"Save.1.txt",
                              L"XSave.1.tmp", L"Save", L"Color.1.tmp"})
        EXPECT_FALSE(IsTemporaryNameOf(L"Save", no)) << Narrow(no);
}

}  // namespace
}  // namespace korvane::test
