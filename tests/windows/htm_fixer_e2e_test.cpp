// The folder command of Kestrin.exe on a real (Wine) drive: which files get
// "L" appended, which are left alone, and which folders are walked.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wine_test_support.h"

namespace {

using Paths = std::vector<std::string>;

Paths Sorted(Paths paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Makes each path below folder: a folder where it ends with a backslash,
// else a file holding its own name.
void MakeTree(const std::string &folder, const Paths &paths)
{
    MakeFolders(folder);
    for (const std::string &path : paths) {
        if (path.back() == '\\')
            MakeFolders(folder + "\\" + path.substr(0, path.size() - 1));
        else
            WriteBytes(folder + "\\" + path, path);
    }
}

class HtmFixer : public testing::Test {
protected:
    void SetUp() override
    {
        root = MakeTestRoot(testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Runs Kestrin with exactly "Kestrin.exe " + tail, started in folder.
    void Fix(const std::string &tail, const std::string &folder)
    {
        ProgramRun run = RunProgram(ProgramFolder() + "\\Kestrin.exe", "Kestrin.exe " + tail, folder);
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.ended) << "the walk did not end";
        EXPECT_EQ(run.exitCode, 0u);
    }

    std::string root;
};

// The design's worked example: one tree with every kind of entry.
const Paths kSite = {
    "a.htm", "b.HTM", "Index.Htm", "i.htm", "c.html", "d.htm.bak", "e", ".htm",
    "g.htmL", "h.htm", "h.html", "pages.htm\\", "pages.htm\\p.htm", "sub\\", "sub\\x.htm",
    ".cache\\", ".cache\\f.htm",
};
const Paths kSiteFixed = {
    "a.htmL", "b.HTML", "Index.HtmL", "i.htmL",
    "c.html", "d.htm.bak", "e",       // the last extension is not .htm
    ".htmL",                          // for files a leading dot is ordinary
    "g.htmL",                         // left by an earlier run
    "h.htm", "h.html",                // h.htmL would be h.html, which exists
    "pages.htm\\", "pages.htm\\p.htmL",  // a folder is walked, never renamed
    "sub\\", "sub\\x.htmL",
    ".cache\\", ".cache\\f.htm",      // dot folders are not entered
};

TEST_F(HtmFixer, FixesTheWorkedExample)
{
    const std::string site = root + "\\site";
    MakeTree(site, kSite);
    const DWORD special = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
    ASSERT_TRUE(SetFileAttributesA((site + "\\i.htm").c_str(), special));

    Fix(site, root);
    EXPECT_EQ(ListTree(site), Sorted(kSiteFixed));
    DWORD attributes = GetFileAttributesA((site + "\\i.htmL").c_str());
    EXPECT_EQ(attributes & special, special) << "attributes do not matter and are kept";

    // Nothing is left for a second run.
    Fix(site, root);
    EXPECT_EQ(ListTree(site), Sorted(kSiteFixed));
}

// The folder is named as the tail gives it: relative to the start folder,
// with a trailing backslash (doubled in every path built from it), or as
// "." for the start folder itself. The top folder is walked even when its
// own name starts with a dot.
TEST_F(HtmFixer, TakesTheFolderAsTheTailNamesIt)
{
    const struct {
        const char *tail;
        const char *folder;  // below root, where the tree is made
    } cases[] = {
        {"site", "site"},
        {"site\\", "site"},
        {".", ""},
        {".top", ".top"},
        {"%ROOT%\\site\\", "site"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tail);
        RemoveTree(root);
        const std::string folder = *c.folder ? root + "\\" + c.folder : root;
        MakeTree(folder, {"a.htm", "sub\\", "sub\\b.HTM"});
        std::string tail = c.tail;
        if (tail.rfind("%ROOT%", 0) == 0)
            tail = root + tail.substr(6);
        Fix(tail, root);
        EXPECT_EQ(ListTree(folder), Sorted({"a.htmL", "sub\\", "sub\\b.HTML"}));
    }
}

// A tail that names no folder lists nothing and renames nothing: quoted,
// with a trailing blank, naming a file, or too long for the walk's buffers.
TEST_F(HtmFixer, RenamesNothingWhereTheTailNamesNoFolder)
{
    const std::string site = root + "\\site";
    MakeTree(site, {"a.htm", "sub\\", "sub\\b.htm"});
    const std::string tails[] = {
        "\"" + site + "\"",
        site + " ",
        site + "\\a.htm",
        site + "\\sub\\b.htm",
        site + std::string(600, '\\'),
        root + "\\nosuch",
    };
    for (const std::string &tail : tails) {
        SCOPED_TRACE(tail);
        Fix(tail, root);
        EXPECT_EQ(ListTree(site), Sorted({"a.htm", "sub\\", "sub\\b.htm"}));
    }
}

// An empty tail walks the whole current drive: here the second test drive,
// which holds nothing but what the tests put there.
TEST_F(HtmFixer, EmptyTailWalksTheCurrentDrive)
{
    const std::string drive = SecondDrive();
    const std::string walked = MakeTestRoot("EmptyTailWalksTheCurrentDrive", drive);
    MakeTree(walked, {"start\\", "a.htm", "deep\\", "deep\\er\\", "deep\\er\\b.htm",
                      ".dot\\", ".dot\\c.htm"});
    WriteBytes(drive + "\\top.htm", "top");

    Fix("", walked + "\\start");
    EXPECT_EQ(ListTree(walked), Sorted({"start\\", "a.htmL", "deep\\", "deep\\er\\",
                                        "deep\\er\\b.htmL", ".dot\\", ".dot\\c.htm"}));
    EXPECT_TRUE(IsFile(drive + "\\top.htmL"));
    DeleteFileA((drive + "\\top.htmL").c_str());
}

// Folder links are never entered: a cycle of links ends, and a link out of
// the tree leaves what it points to alone. The links are made by the test
// harness from the host side, since Wine makes none itself.
TEST_F(HtmFixer, DoesNotFollowFolderLinks)
{
    const std::string links = CurrentFolder().substr(0, 2) + "\\fixtures\\links";
    ASSERT_TRUE(IsFolder(links + "\\tree\\sub\\self"))
        << "no folder links: the harness must make them in " << links;

    Fix(links + "\\tree", root);
    EXPECT_TRUE(IsFile(links + "\\tree\\top.htmL"));
    EXPECT_TRUE(IsFile(links + "\\tree\\sub\\inner.htmL"));
    EXPECT_TRUE(IsFile(links + "\\outside\\away.htm")) << "the walk left its tree";
}

// A tree deeper than any path the walk can build: the walk ends, and at every
// depth does exactly what the platform and its 512-byte buffers allow. The
// platform's own answer, asked with the same ANSI calls, is the oracle: a
// folder is reached when it and every folder above it can be listed, and a
// file is renamed when its twin beside it can be. Made through the wide API,
// which takes long paths.
TEST_F(HtmFixer, EndsInATreeDeeperThanItsBuffers)
{
    std::wstring wide(root.begin(), root.end());
    wide = L"\\\\?\\" + wide + L"\\deep";
    std::string narrow = root + "\\deep";
    const auto makeFile = [&](const wchar_t *name) {
        HANDLE file = CreateFileW((wide + name).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << narrow.size();
        CloseHandle(file);
    };
    std::vector<std::string> folders;  // shallow to deep
    CreateDirectoryW(wide.c_str(), NULL);
    while (narrow.size() < 700) {
        makeFile(L"\\f.htm");
        makeFile(L"\\g.txt");  // a twin of f.htm, with a name as long
        folders.push_back(narrow);
        wide += L"\\dddddddddddddddddddddddddddddd";
        narrow += "\\dddddddddddddddddddddddddddddd";
        ASSERT_TRUE(CreateDirectoryW(wide.c_str(), NULL)) << narrow.size();
    }

    std::vector<bool> expected;
    bool reached = true;
    for (const std::string &folder : folders) {
        const std::string pattern = folder + "\\*.*";
        WIN32_FIND_DATAA entry;
        HANDLE search = pattern.size() < 512 ? FindFirstFileA(pattern.c_str(), &entry) : INVALID_HANDLE_VALUE;
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
        reached = reached && search != INVALID_HANDLE_VALUE;
        const std::string renamed = folder + "\\f.htmL";
        expected.push_back(reached && renamed.size() < 512 &&
                           MoveFileA((folder + "\\g.txt").c_str(), (folder + "\\g.txtL").c_str()));
    }
    ASSERT_TRUE(expected.front()) << "nothing is within reach";
    ASSERT_FALSE(expected.back()) << "the tree is not deeper than the walk can go";

    Fix(root + "\\deep", root);
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::string file = folders[i] + "\\f.htmL";
        const bool renamed = GetFileAttributesW((L"\\\\?\\" + std::wstring(file.begin(), file.end())).c_str()) !=
                             INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(renamed, expected[i]) << file.size() << "-character path";
    }
}

}  // namespace
