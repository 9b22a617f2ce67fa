#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "destination_path.h"

namespace {

TEST(FindFolderPartLength, EndsAtTheLastBackslash)
{
    struct {
        const char *destination;
        unsigned length;
    } cases[] = {
        {"C:\\TOOLS\\VIEWER\\VIEWER.EXE", 16},
        {"C:\\TOOLS\\VIEWER\\DOCS\\READ ME.TXT", 21},
        {"SETUP.INI", 0},
        {"C:SETUP.INI", 0},
        {"C:\\SETUP.INI", 3},
        {"C:\\A\\", 5},
        {"\\\\server\\share\\f", 15},
        {"", 0},
        {"\\", 1},
        {"\x81\\x", 2},  // the second byte of a double-byte character counts
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindFolderPartLength(c.destination), c.length) << c.destination;
}

struct FolderCase {
    const char *folderPart;
    const char *driveRoot;  // "" where the drive text does not fit
    std::vector<std::string> names;
};

const FolderCase kFolderCases[] = {
    {"C:\\TOOLS\\VIEWER\\", "C:\\", {"TOOLS", "VIEWER"}},
    {"C:\\", "C:\\", {}},
    {"C:\\A\\\\B\\", "C:\\", {"A", "B"}},  // doubled backslashes
    {"C:\\\\\\A\\", "C:\\", {"A"}},
    {"C:A\\B\\", "C:\\", {"A", "B"}},
    {"::C:\\X\\", "C:\\", {"X"}},           // colons at the start are skipped
    {"C:\\A:B\\C\\", "C:\\", {"A:B", "C"}},  // only the first colon splits
    {"C:\\READ ME\\", "C:\\", {"READ ME"}},
    {"ab\\", "ab\\:\\", {}},                // no colon: the whole text is the drive
    {"REL\\DIR\\", "", {}},                // too long for a drive root
    {"\\\\server\\share\\", "", {}},
    {"abcdefg:\\X\\", "abcdefg:\\", {"X"}},  // 7 characters still fit
    {"abcdefgh:\\X\\", "", {"X"}},         // 8 do not; the chain stays
    {":\\", "\\:\\", {}},
    {"\x80:\\\xe9\\", "\x80:\\", {"\xe9"}},
};

TEST(SplitDriveRoot, GivesTheRootAndTheChainNames)
{
    for (const FolderCase &c : kFolderCases) {
        SCOPED_TRACE(c.folderPart);
        std::string folderPart = c.folderPart;
        char driveRoot[kDriveRootSize];
        char *chain = SplitDriveRoot(folderPart.data(), driveRoot);
        EXPECT_STREQ(driveRoot, c.driveRoot);

        std::vector<std::string> names;
        while (char *name = CutChainPiece(&chain))
            names.push_back(name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(CutChainPiece(&chain), nullptr) << "the chain stays cut";
    }
}

// The folder step's whole split, on a copy: the destination stays as it is
// for the copy that follows.
TEST(SplitFolderPart, SplitsACopyOfTheFolderPart)
{
    const std::string destination = "C:\\TOOLS\\\\VIEWER\\VIEWER.EXE";
    std::vector<char> folderPart(destination.size() + 1);
    char driveRoot[kDriveRootSize];
    char *chain = SplitFolderPart(destination.c_str(), FindFolderPartLength(destination.c_str()),
                                  folderPart.data(), driveRoot);
    EXPECT_STREQ(driveRoot, "C:\\");
    std::vector<std::string> names;
    while (char *name = CutChainPiece(&chain))
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"TOOLS", "VIEWER"}));
    EXPECT_EQ(destination, "C:\\TOOLS\\\\VIEWER\\VIEWER.EXE");
}

}  // namespace
