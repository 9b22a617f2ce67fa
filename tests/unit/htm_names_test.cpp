#include <string>

#include <gtest/gtest.h>

#include "htm_names.h"

namespace {

TEST(HasHtmExtension, FoldsOnlyTheLettersOfTheLastExtension)
{
    const struct {
        const char *name;
        bool renamed;
    } cases[] = {
        // The eight case forms.
        {"a.htm", true}, {"a.htM", true}, {"a.hTm", true}, {"a.hTM", true},
        {"a.Htm", true}, {"a.HtM", true}, {"a.HTm", true}, {"a.HTM", true},
        {"Index.Htm", true},
        {".htm", true},        // a dot in first place counts like any other
        {"x.htm.htm", true},
        {"..htm", true},
        {"a b.htm", true},
        {"a.html", false},     // five characters
        {"a.htmL", false},     // left by an earlier run
        {"d.htm.bak", false},  // the last extension counts
        {"e", false},          // no dot
        {"", false},
        {"a.", false},         // a dot as the last byte
        {"a.ht", false},
        {"a.htmx", false},
        {"ahtm", false},
        {".", false},
        {"a.h\0tm", false},    // the name ends at its NUL
        // Bytes 0x80 and above are never folded, not even to their
        // lower-half letters.
        {"a.\xc8TM", false},
        {"a.\xe8tm", false},
        {"a.HT\xcd", false},
        {"\xe9t\xe9.htm", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HasHtmExtension(c.name), c.renamed) << testing::PrintToString(c.name);
}

TEST(ComposeWalkPath, JoinsThreeParts)
{
    char path[kWalkPathSize];
    ASSERT_TRUE(ComposeWalkPath(path, "C:\\site", "\\*.*", ""));
    EXPECT_STREQ(path, "C:\\site\\*.*");
    ASSERT_TRUE(ComposeWalkPath(path, "C:\\site\\", "\\", "a.htm"));
    EXPECT_STREQ(path, "C:\\site\\\\a.htm");  // separators are taken as they come
    ASSERT_TRUE(ComposeWalkPath(path, "", "\\*.*", ""));
    EXPECT_STREQ(path, "\\*.*");
}

// 511 characters and the NUL fill the buffer exactly; one more does not fit,
// wherever the extra character falls. Each call gets a buffer of exactly
// kWalkPathSize bytes, so AddressSanitizer sees a write past it.
TEST(ComposeWalkPath, FitsUpTo511Characters)
{
    const std::string folder(507, 'f');
    char *path = new char[kWalkPathSize];

    EXPECT_TRUE(ComposeWalkPath(path, folder.c_str(), "\\*.*", ""));
    EXPECT_EQ(std::string(path), folder + "\\*.*");

    EXPECT_FALSE(ComposeWalkPath(path, (folder + "g").c_str(), "\\*.*", ""));
    EXPECT_STREQ(path, "") << "a path that does not fit leaves the buffer empty";

    const std::string oldPath = std::string(505, 'o') + "\\a.htm";  // 511 characters
    EXPECT_FALSE(ComposeWalkPath(path, oldPath.c_str(), "L", ""));
    EXPECT_TRUE(ComposeWalkPath(path, oldPath.c_str(), "", ""));
    EXPECT_FALSE(ComposeWalkPath(path, "C:", "\\", std::string(509, 'n').c_str()));
    EXPECT_TRUE(ComposeWalkPath(path, "C:", "\\", std::string(508, 'n').c_str()));
    delete[] path;
}

}  // namespace
