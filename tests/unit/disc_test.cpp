// kestrin-disc's pure logic: disc names, the code page, INSTALL.LST, the
// plan with its refusals, and the JSON its reports are written in.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "autorun.h"
#include "code_page.h"
#include "disc_names.h"
#include "disc_plan.h"
#include "htm_names.h"
#include "install_list.h"
#include "json_members.h"
#include "tail_preview.h"

namespace {

// A staged name, whether it is a folder, and the 8.3 disc name expected for it.
struct DeriveCase {
    const char *name;
    bool folder;
    const char *expected;
};

TEST(DiscNames, DerivedFromTheStagedName)
{
    // For example, "Read me first.html" upper-cases to READ ME FIRST, blanks become _, and the
    // base is cut to 8 characters (READ_ME_) and the extension to 3 (HTM).
    const DeriveCase cases[] = {
        {"index.html", false, "INDEX.HTM"},
        {"Read me first.html", false, "READ_ME_.HTM"},
        {"a.b.c", false, "A_B.C"},           // only the last dot stays
        {".htaccess", false, "_.HTA"},        // nothing before the dot
        {"name.", false, "NAME"},             // an empty extension
        {"noext", false, "NOEXT"},
        {"a-b+c~d", false, "A_B_C_D"},
        {"\xC3\x84\xC3\x96\xC3\x9C.txt", false, "___.TXT"},  // ÄÖÜ: one _ a character
        {"\xE2\x82\xAC.htm", false, "_.HTM"},                // € is one character of 3 bytes
        {"Über uns", true, "_BER_UNS"},
        {"pages.v2", true, "PAGES_V2"},       // a folder keeps no dot
        {"verylongfoldername", true, "VERYLONG"},
    };
    for (const DeriveCase &c : cases) {
        EXPECT_EQ(DeriveDiscName(c.name, c.folder), c.expected) << c.name;
        // Every derived name must also pass IsValidDiscName, so derivation and validation agree.
        EXPECT_TRUE(IsValidDiscName(c.expected, c.folder)) << c.expected;
    }
}

// Requests in walk order, names no entry may get, and the names expected for the entries in the
// same order.
struct MapCase {
    const char *what;
    std::vector<DiscNameRequest> entries;
    std::vector<std::string> reserved;
    std::vector<std::string> expected;
};

TEST(DiscNames, CollisionsGetANumberInPlaceOfTheLastCharacters)
{
    // In the first case both names derive INDEX.HTM and Index.htm keeps it. In the third, x1.htm
    // derives X1.HTM itself, so the numbered X skips 1 and takes X2. A name shorter than 8 gets
    // its number appended, as in A_B1. In the last case the first ten cut to LONGNAME, 1 to 9
    // replace its last character, and 10 replaces two, giving LONGNA10.
    const MapCase cases[] = {
        {"names that differ in case and extension length",
         {{"index.html", false}, {"Index.htm", false}}, {}, {"INDEX1.HTM", "INDEX.HTM"}},
        {"names that cut to the same 8.3",
         {{"a very long page name.htm", false}, {"a very long page name2.htm", false}}, {},
         {"A_VERY_L.HTM", "A_VERY_1.HTM"}},
        {"a numbered name does not take a name that another entry derives",
         {{"x.htm", false}, {"X.htm", false}, {"x1.htm", false}}, {},
         {"X2.HTM", "X.HTM", "X1.HTM"}},
        {"a file and a folder share the folder's names",
         {{"a.b", true}, {"a_b", false}}, {}, {"A_B", "A_B1"}},
        {"a reserved name is never given", {{"install.lst", false}}, {"INSTALL.LST"},
         {"INSTALL1.LST"}},
        {"two digits take two characters",
         {{"longname0", false}, {"longname1", false}, {"longname2", false}, {"longname3", false},
          {"longname4", false}, {"longname5", false}, {"longname6", false}, {"longname7", false},
          {"longname8", false}, {"longname9", false}, {"longnameA", false}},
         {},
         {"LONGNAME", "LONGNAM1", "LONGNAM2", "LONGNAM3", "LONGNAM4", "LONGNAM5", "LONGNAM6",
          "LONGNAM7", "LONGNAM8", "LONGNAM9", "LONGNA10"}},
    };
    for (const MapCase &c : cases)
        EXPECT_EQ(MapDiscNames(c.entries, c.reserved), c.expected) << c.what;
}

TEST(DiscNames, TheOrderOfTheWalkDoesNotChangeThem)
{
    // Both b.htm and B.htm derive B.HTM, and b.html cuts to the same name, so three requests
    // collide.
    std::vector<DiscNameRequest> entries = {
        {"b.htm", false}, {"B.htm", false}, {"b.html", false}, {"c", true}};
    std::vector<std::string> names = MapDiscNames(entries);
    std::reverse(entries.begin(), entries.end());
    // Reversing the output again lines each name up with its request, so equal vectors mean that
    // every entry got the same name whatever its place in the walk.
    std::vector<std::string> reversed = MapDiscNames(entries);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(names, reversed);
}

TEST(DiscNames, ValidNames)
{
    EXPECT_TRUE(IsValidDiscName("ABCDEFGH.IJK", false));
    // Nine characters, one more than the 8-character base allows.
    EXPECT_FALSE(IsValidDiscName("ABCDEFGHI", false));
    // A four-character extension.
    EXPECT_FALSE(IsValidDiscName("A.ABCD", false));
    // A folder name with a dot.
    EXPECT_FALSE(IsValidDiscName("A.B", true));
    // Lower case is not allowed.
    EXPECT_FALSE(IsValidDiscName("a.txt", false));
    // A dot followed by an empty extension.
    EXPECT_FALSE(IsValidDiscName("A.", false));
    EXPECT_FALSE(IsValidDiscName("", true));
}

// A UTF-8 name, whether it converts, and the expected bytes or text expected in the problem.
struct ConvertCase {
    const char *utf8;
    bool converts;
    const char *expected;  // the bytes, or a part of the problem
};

TEST(CodePage, Utf8To1252)
{
    const ConvertCase cases[] = {
        {"plain ASCII", true, "plain ASCII"},
        {"\xC3\x9C" "ber", true, "\xDC" "ber"},         // Ü
        {"\xE2\x82\xAC" "uro", true, "\x80" "uro"},     // € from the 0x80 row
        {"\xC5\xBD", true, "\x8E"},                      // Ž
        {"\xC5\xB8", true, "\x9F"},                      // Ÿ
        {"\xC2\xA0", true, "\xA0"},                      // no-break space
        {"\xE6\x97\xA5", false, "U+65E5"},               // 日
        {"\xC2\x81", false, "U+0081"},                   // a byte 1252 leaves undefined
        {"\xC3", false, "not valid UTF-8"},              // cut short
        {"\xC0\xAF", false, "not valid UTF-8"},          // overlong /
        {"\xED\xA0\x80", false, "not valid UTF-8"},      // a surrogate
        {"\xE9t\xE9", false, "not valid UTF-8"},         // Latin-1, not UTF-8
    };
    for (const ConvertCase &c : cases) {
        std::string bytes, problem;
        // Bytes are compared only on success; on failure the problem text is searched for the
        // expected part.
        const bool converted = ConvertToCodePage(c.utf8, 1252, &bytes, &problem);
        EXPECT_EQ(converted, c.converts) << c.utf8;
        if (c.converts)
            EXPECT_EQ(bytes, c.expected) << c.utf8;
        else
            EXPECT_NE(problem.find(c.expected), std::string::npos) << c.utf8 << ": " << problem;
    }
}

TEST(CodePage, OnlyCodePagesItKnowsAreWritten)
{
    // 850 is no Windows ANSI code page; 932 is one, but of two bytes a
    // character, whose second bytes Kestrin could take for backslashes.
    for (int codePage : {850, 932, 65001}) {
        std::string bytes, problem;
        EXPECT_FALSE(IsCodePageSupported(codePage)) << codePage;
        EXPECT_FALSE(ConvertToCodePage("abc", codePage, &bytes, &problem));
        // The problem names the refused code page.
        EXPECT_NE(problem.find(std::to_string(codePage)), std::string::npos);
    }
}

// The other single-byte Windows code pages: a name of their own script
// becomes their bytes, and upper case is that of the same script.
TEST(CodePage, OtherSingleByteCodePages)
{
    // A name in the code page's own script, its bytes, and a lower-case byte with its upper-case
    // byte in that code page.
    const struct {
        int codePage;
        const char *utf8;
        const char *bytes;
        unsigned char lower, upper;
    } cases[] = {
        {1250, "\xC5\x81\xC3\xB3\xC5\xBA", "\xA3\xF3\x9F", 0xB3, 0xA3},      // Łóź; ł Ł
        {1251, "\xD0\x9F\xD1\x80\xD0\xB8", "\xCF\xF0\xE8", 0xFF, 0xDF},      // При; я Я
        {1253, "\xCE\xA9\xCE\xB1", "\xD9\xE1", 0xE1, 0xC1},                  // Ωα; α Α
        {1254, "\xC4\x9F\xC5\x9E", "\xF0\xDE", 0xF0, 0xD0},                  // ğŞ; ğ Ğ
        {1257, "\xC4\x85\xC4\x8D", "\xE0\xE8", 0xE8, 0xC8},                  // ąč; č Č
        {874, "\xE0\xB8\x81", "\xA1", 0xA1, 0xA1},                           // ก, no case
        {1252, "\xC3\xBF", "\xFF", 0xFF, 0x9F},                              // ÿ Ÿ
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        std::string bytes, problem;
        ASSERT_TRUE(ConvertToCodePage(c.utf8, c.codePage, &bytes, &problem)) << problem;
        EXPECT_EQ(bytes, c.bytes);
        // Converting back must give the same UTF-8, so both directions agree.
        EXPECT_EQ(CodePageToUtf8(bytes, c.codePage), c.utf8);
        EXPECT_EQ(UpperCaseInCodePage(c.lower, c.codePage), c.upper);
        // ASCII letters fold the same way in every code page.
        EXPECT_EQ(UpperCaseInCodePage('a', c.codePage), 'A');
    }
    std::string bytes, problem;
    EXPECT_FALSE(ConvertToCodePage("\xD0\x9F", 1252, &bytes, &problem)) << "no Cyrillic in 1252";
}

TEST(CodePage, EveryDefinedByteComesBackThroughUtf8)
{
    // These ten code pages are the single-byte ones the kit supports.
    for (int codePage : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        ASSERT_TRUE(IsCodePageSupported(codePage)) << codePage;
        // Byte 0 is skipped. Every other byte that maps to a character must convert back to
        // exactly that one byte.
        for (int byte = 1; byte < 256; ++byte) {
            const std::string one(1, static_cast<char>(byte));
            const std::string utf8 = CodePageToUtf8(one, codePage);
            std::string back, problem;
            if (utf8 == "\xEF\xBF\xBD")
                continue;  // undefined in this code page
            ASSERT_TRUE(ConvertToCodePage(utf8, codePage, &back, &problem))
                << codePage << " " << byte << ": " << problem;
            EXPECT_EQ(back, one) << codePage << " " << byte;
        }
    }
}

TEST(InstallList, OneLineAnEntryWithCrLfAndBlanksInTheInstallName)
{
    const std::vector<InstallEntry> entries = {
        {"SITE\\INDEX.HTM", "C:\\ORVALON\\site\\index.htm"},
        {"SITE\\READ_ME_.HTM", "C:\\ORVALON\\site\\Read me first.html"},
    };
    const std::string list = WriteInstallList(entries);
    // Each entry becomes one line: the disc path, one blank, the install path, then CRLF. Since a
    // blank in the disc path is refused, the first blank can only be the separator, and blanks in
    // the install name are kept.
    EXPECT_EQ(list,
              "SITE\\INDEX.HTM C:\\ORVALON\\site\\index.htm\r\n"
              "SITE\\READ_ME_.HTM C:\\ORVALON\\site\\Read me first.html\r\n");
    EXPECT_TRUE(CheckInstallList(list, entries).problems.empty());
}

struct CheckCase {
    const char *what;
    InstallEntry entry;
    bool clean;
};

TEST(InstallList, TheCheckReadsTheListAsKestrinDoes)
{
    const std::string folder = "C:\\" + std::string(240, 'f') + "\\";
    const CheckCase cases[] = {
        {"an install path of 258 characters", {"A.TXT", folder + std::string(258 - folder.size(), 'n')}, true},
        {"one of 259 is cut", {"A.TXT", folder + std::string(259 - folder.size(), 'n')}, false},
        {"a blank in the disc path", {"A B.TXT", "C:\\X\\A.TXT"}, false},
        {"a relative install path", {"A.TXT", "X\\A.TXT"}, false},
        {"doubled backslashes", {"A.TXT", "C:\\X\\\\A.TXT"}, false},
        {"an install path with a line feed", {"A.TXT", "C:\\X\nY\\A.TXT"}, false},
        {"a Ctrl-Z", {"A.TXT", "C:\\X\x1AY\\A.TXT"}, false},
    };
    for (const CheckCase &c : cases) {
        // Each case is paired with a clean second entry, so the list always has two lines.
        const std::vector<InstallEntry> entries = {c.entry, {"B.TXT", "C:\\X\\B.TXT"}};
        EXPECT_EQ(CheckInstallList(WriteInstallList(entries), entries).problems.empty(), c.clean) << c.what;
    }
}

// A trailing / marks a folder and is dropped. Every item is given a size of 1 byte.
std::vector<StagedItem> Staged(std::initializer_list<const char *> paths)
{
    std::vector<StagedItem> items;
    for (const char *path : paths) {
        std::string p = path;
        const bool folder = !p.empty() && p.back() == '/';
        if (folder)
            p.pop_back();
        items.push_back({p, folder, 1});
    }
    return items;
}

DiscSettings Settings(const std::string &root = "C:\\ORVALON")
{
    DiscSettings settings;
    settings.installRoot = root;
    return settings;
}

TEST(DiscPlan, NamesPathsListAndAutorunOfASmallSite)
{
    const DiscPlan plan = PlanDisc(
        Staged({"site/", "site/Index.htm", "site/index.html", "site/pages/", "site/pages/Über uns.htm"}),
        Settings());
    // gtest evaluates the streamed message only when the assertion fails, so problems[0] exists
    // whenever it is read.
    ASSERT_TRUE(plan.problems.empty()) << plan.problems[0];
    // Index.htm keeps INDEX.HTM and index.html takes INDEX1.HTM. In the install path, Ü is written
    // as its code page 1252 byte 0xDC.
    EXPECT_EQ(plan.installList,
              "SITE\\INDEX.HTM C:\\ORVALON\\site\\Index.htm\r\n"
              "SITE\\INDEX1.HTM C:\\ORVALON\\site\\index.html\r\n"
              "SITE\\PAGES\\_BER_UNS.HTM C:\\ORVALON\\site\\pages\\\xDC" "ber uns.htm\r\n");
    // The volume ID is the root's last folder.
    EXPECT_EQ(plan.volumeId, "ORVALON");
    EXPECT_NE(plan.autorun.find("\r\nlabel=ORVALON\r\n"), std::string::npos) << plan.autorun;
    EXPECT_EQ(plan.kitFiles, (std::vector<std::string>{"KESTRIN.EXE", "TANDEL.EXE", "HOME.EXE",
                                                       "INSTALL.LST", "AUTORUN.INF"}));
    // The plan carries its list as Kestrin reads it, so no report reads it again.
    ASSERT_EQ(plan.listEntries.size(), 3u);
    EXPECT_EQ(plan.listEntries[2].line, 3);
    EXPECT_EQ(plan.listEntries[2].source, "SITE\\PAGES\\_BER_UNS.HTM");
    EXPECT_EQ(plan.listEntries[2].folders, (std::vector<std::string>{"ORVALON", "site", "pages"}));
    // items[3] is site/pages/: discFolder is its parent's disc path and discName is its own.
    EXPECT_EQ(plan.items[3].discFolder, "SITE");
    EXPECT_EQ(plan.items[3].discName, "PAGES");
}

TEST(DiscPlan, TheKitsFilesInTheRootKeepTheirNames)
{
    // In the root, the kit's file names are taken, so staged files with those names get a number.
    const DiscPlan plan = PlanDisc(Staged({"install.lst", "kestrin.exe"}), Settings());
    ASSERT_TRUE(plan.problems.empty());
    EXPECT_EQ(plan.items[0].discPath, "INSTALL1.LST");
    EXPECT_EQ(plan.items[1].discPath, "KESTRIN1.EXE");
}

TEST(DiscPlan, AutorunCanBeLeftOutAndTheLabelGiven)
{
    DiscSettings settings = Settings("C:\\Program Files\\Orvalon Atlas");
    DiscPlan plan = PlanDisc(Staged({"a.txt"}), settings);
    // Blanks become _ in the volume ID, while the autorun label keeps the root's last folder as
    // written.
    EXPECT_EQ(plan.volumeId, "ORVALON_ATLAS");
    EXPECT_NE(plan.autorun.find("label=Orvalon Atlas\r\n"), std::string::npos);
    settings.label = "Atlas 2026: the whole world";
    settings.autorun = false;
    plan = PlanDisc(Staged({"a.txt"}), settings);
    // The colon and the blank after it each become _, so the ID has two underscores together.
    EXPECT_EQ(plan.volumeId, "ATLAS_2026__THE_WHOLE_WORLD");
    EXPECT_TRUE(plan.autorun.empty());
    // Without autorun, AUTORUN.INF is left out of the kit's files, so INSTALL.LST is last.
    EXPECT_EQ(plan.kitFiles.back(), "INSTALL.LST");
}

// The menu's install entry is a Kestrin command line that Kestrin's own
// dispatch reads as the install job of the kit's list, started in the
// disc's root; the programs the disc starts are the kit's own.
TEST(Autorun, ItsEntriesStartTheKitsPrograms)
{
    const std::string autorun = WriteAutorun("ORVALON");
    const auto value = [&](const std::string &key) {
        // Searching for CRLF before the key matches only whole keys at the start of a line after
        // the first line.
        const size_t at = autorun.find("\r\n" + key + "=");
        EXPECT_NE(at, std::string::npos) << key;
        // The value starts after the 2 bytes of CRLF, the key and 1 byte for =. When the key is
        // missing, an empty value is returned after the failure is recorded.
        const size_t begin = at + key.size() + 3;
        return at == std::string::npos ? std::string() : autorun.substr(begin, autorun.find("\r\n", begin) - begin);
    };
    const TailPreview install = PreviewCommandLine(value("shell\\install\\command"));
    EXPECT_EQ(install.job, InstallCopyListJob);
    EXPECT_EQ(install.text, kInstallListName);
    const DiscPlan plan = PlanDisc(Staged({"a.txt"}), Settings());
    for (const std::string program : {value("open"), value("shell\\home\\command"),
                                      value("icon").substr(0, value("icon").find(','))}) {
        std::string upper;
        // The kit's file names are upper case, so each program name is folded before it is looked
        // up.
        for (char c : program)
            upper += static_cast<char>(FoldAsciiLetter(static_cast<unsigned char>(c)));
        EXPECT_NE(std::find(plan.kitFiles.begin(), plan.kitFiles.end(), upper), plan.kitFiles.end()) << program;
    }
    // rfind at position 0 tests whether the text begins with [autorun] and CRLF.
    EXPECT_EQ(autorun.rfind("[autorun]\r\n", 0), 0u);
}

// A label that would end its AUTORUN.INF line early is refused.
TEST(DiscPlan, RefusesALabelWithALineEnd)
{
    // A lone CR, a lone LF and a trailing CRLF are each refused.
    for (const char *label : {"Atlas\rWorld", "Atlas\nWorld", "Atlas\r\n"}) {
        DiscSettings settings = Settings();
        settings.label = label;
        const DiscPlan plan = PlanDisc(Staged({"a.txt"}), settings);
        ASSERT_EQ(plan.problems.size(), 1u) << label;
        EXPECT_EQ(plan.problems[0], "--label " + std::string(label) + ": cannot be written in AUTORUN.INF");
    }
}

struct RefusalCase {
    const char *what;
    std::vector<StagedItem> staged;
    std::string root;
    // problems is how many problems the case must give; it defaults to one.
    std::string named;  // the path or option the problem begins with
    size_t problems = 1;
};

TEST(DiscPlan, RefusalsNameTheFile)
{
    const std::string longName(258 - std::string("C:\\ORVALON\\").size(), 'n');
    const RefusalCase cases[] = {
        {"a name outside the code page", Staged({"ok.txt", "\xE6\x97\xA5.txt"}), "C:\\ORVALON", "\xE6\x97\xA5.txt:"},
        {"a name that is not UTF-8", Staged({"caf\xE9.txt"}), "C:\\ORVALON", "caf\xE9.txt:"},
        {"an install path of 259", Staged({(longName + "x").c_str()}), "C:\\ORVALON", longName + "x:"},
        {"eight folders deep", Staged({"1/", "1/2/", "1/2/3/", "1/2/3/4/", "1/2/3/4/5/", "1/2/3/4/5/6/",
                                       "1/2/3/4/5/6/7/", "1/2/3/4/5/6/7/8/", "1/2/3/4/5/6/7/8/f.txt"}),
         "C:\\ORVALON", "1/2/3/4/5/6/7/8/f.txt:"},
        {"names Windows takes for one", Staged({"Read.txt", "read.TXT"}), "C:\\ORVALON", "read.TXT:"},
        {"a device name", Staged({"con.txt"}), "C:\\ORVALON", "con.txt:"},
        {"a colon", Staged({"a:b.txt"}), "C:\\ORVALON", "a:b.txt:"},
        {"a dot at the end", Staged({"dir./", "dir./f.txt"}), "C:\\ORVALON", "dir.:"},
        {"a line feed", Staged({"a\nb.txt"}), "C:\\ORVALON", "a\nb.txt:"},
        {"no file at all", Staged({"empty/"}), "C:\\ORVALON", "the staging folder holds no file"},
        {"a file of 4 GiB", {{"big.bin", false, uint64_t(1) << 32}}, "C:\\ORVALON",
         "big.bin: 4,294,967,296 bytes"},
        {"an empty folder eight deep, too deep to be on the disc",
         Staged({"a.txt", "1/", "1/2/", "1/2/3/", "1/2/3/4/", "1/2/3/4/5/", "1/2/3/4/5/6/", "1/2/3/4/5/6/7/",
                 "1/2/3/4/5/6/7/8/", "1/2/3/4/5/6/7/8/9/"}),
         "C:\\ORVALON", "1/2/3/4/5/6/7/8: a folder without files"},
        {"a root without folders", Staged({"a.txt"}), "C:\\", "--install-to"},
        {"a root without a drive", Staged({"a.txt"}), "ORVALON", "--install-to"},
        {"a root on a share", Staged({"a.txt"}), "\\\\server\\share", "--install-to"},
        {"a root with a backslash at the end", Staged({"a.txt"}), "C:\\ORVALON\\", "--install-to"},
        {"a root with doubled backslashes", Staged({"a.txt"}), "C:\\A\\\\B", "--install-to"},
        // It spoils the default label too.
        {"a root outside the code page", Staged({"a.txt"}), "C:\\\xE6\x97\xA5", "--install-to", 2},
    };
    for (const RefusalCase &c : cases) {
        const DiscPlan plan = PlanDisc(c.staged, Settings(c.root));
        ASSERT_GE(plan.problems.size(), 1u) << c.what;
        // rfind at position 0 means the problem begins with the expected path or option.
        EXPECT_EQ(plan.problems[0].rfind(c.named, 0), 0u) << c.what << ": " << plan.problems[0];
        // A refused plan has no install list.
        EXPECT_TRUE(plan.installList.empty()) << c.what;
        EXPECT_EQ(plan.problems.size(), c.problems)
            << c.what << ": one line a problem, not one for each folder below it";
    }
}

TEST(DiscPlan, TheLimitsThemselvesPass)
{
    const std::string longName(258 - std::string("C:\\ORVALON\\").size(), 'n');
    const DiscPlan plan = PlanDisc(
        Staged({longName.c_str(), "1/", "1/2/", "1/2/3/", "1/2/3/4/", "1/2/3/4/5/", "1/2/3/4/5/6/",
                "1/2/3/4/5/6/7/", "1/2/3/4/5/6/7/f.txt"}),
        Settings());
    EXPECT_TRUE(plan.problems.empty()) << plan.problems[0];
    const DiscPlan largest = PlanDisc({{"big.bin", false, (uint64_t(1) << 32) - 1}}, Settings());
    EXPECT_TRUE(largest.problems.empty()) << largest.problems[0];
}

// The path table numbers each folder's parent in 16 bits: 65,535 folders,
// the root among them, and not one more.
TEST(DiscPlan, FoldersThePathTableCanNumber)
{
    // 65,534 folders plus the root make 65,535, the most a 16-bit parent number can reach.
    std::vector<StagedItem> staged = {{"a.txt", false, 1}};
    for (int i = 1; i <= 65534; ++i)
        staged.push_back({"d" + std::to_string(i), true, 0});
    DiscPlan plan = PlanDisc(staged, Settings());
    EXPECT_TRUE(plan.problems.empty()) << plan.problems[0];

    // zzlast is folder 65,536. Its subfolder must not add a second problem.
    staged.push_back({"zzlast", true, 0});
    staged.push_back({"zzlast/sub", true, 0});
    plan = PlanDisc(staged, Settings());
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0].rfind("zzlast: the disc's 65,536th folder", 0), 0u) << plan.problems[0];
}

TEST(DiscPlan, AnotherCodePageIsRefused)
{
    DiscSettings settings = Settings();
    // 437 is not one of the supported code pages.
    settings.codePage = 437;
    const DiscPlan plan = PlanDisc(Staged({"a.txt"}), settings);
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_NE(plan.problems[0].find("437"), std::string::npos);
}

// In another code page the list holds that code page's bytes, and names
// that Windows would take for one are found by that script's case.
TEST(DiscPlan, AnotherSingleByteCodePage)
{
    DiscSettings settings = Settings();
    settings.codePage = 1251;
    const DiscPlan plan = PlanDisc(Staged({"\xD0\xB4\xD0\xB0.txt"}), settings);  // да.txt
    ASSERT_TRUE(plan.problems.empty()) << plan.problems[0];
    // In code page 1251, да is written as the bytes E4 E0.
    EXPECT_NE(plan.installList.find("C:\\ORVALON\\\xE4\xE0.txt\r\n"), std::string::npos) << plan.installList;

    // ДА is the upper case of да in 1251, so the two names clash.
    const DiscPlan clash = PlanDisc(Staged({"\xD0\xB4\xD0\xB0.txt", "\xD0\x94\xD0\x90.txt"}), settings);  // ДА.txt
    ASSERT_EQ(clash.problems.size(), 1u);
    EXPECT_NE(clash.problems[0].find("Windows takes it for the same name"), std::string::npos)
        << clash.problems[0];
}

TEST(DiscPlan, AnEmptyFolderIsNotedNotInstalled)
{
    // An empty folder gives a note, not a problem.
    const DiscPlan plan = PlanDisc(Staged({"a.txt", "empty/"}), Settings());
    EXPECT_TRUE(plan.problems.empty());
    ASSERT_EQ(plan.notes.size(), 1u);
    EXPECT_EQ(plan.notes[0].rfind("empty:", 0), 0u);

    // Seven deep is the deepest folder a disc holds, and still noted.
    const DiscPlan deep = PlanDisc(Staged({"a.txt", "1/", "1/2/", "1/2/3/", "1/2/3/4/", "1/2/3/4/5/",
                                           "1/2/3/4/5/6/", "1/2/3/4/5/6/7/"}),
                                   Settings());
    EXPECT_TRUE(deep.problems.empty()) << deep.problems[0];
    // Each of the seven empty folders gives a note of its own.
    EXPECT_EQ(deep.notes.size(), 7u);
}

// A report written member by member must read as the same JSON, laid out
// as nlohmann::json lays out the same object, whatever its members hold.
TEST(JsonMembers, LaidOutAsTheLibraryLaysOutTheSameObject)
{
    using nlohmann::ordered_json;
    // The objects cover no members, a number, a string with a backslash, null, an empty array, and
    // arrays of objects nested in an object.
    const std::vector<std::vector<JsonMember>> objects = {
        {},
        {ValueMember("a", 1)},
        {ValueMember("name", "C:\\APP\\"), ValueMember("none", nullptr), ValueMember("empty", ordered_json::array())},
        {ValueMember("items", {{{"disc", "A.TXT"}, {"size", 3}}, {{"disc", "B"}, {"folder", true}}}),
         ValueMember("time", {{"seconds", 0}})},
    };
    for (const std::vector<JsonMember> &members : objects) {
        // ordered_json keeps the order in which members are inserted, so it holds the members in
        // the same order as JsonObjectText receives them.
        ordered_json whole = ordered_json::object();
        for (const JsonMember &member : members)
            whole[member.name] = member.value;
        // An indent of -1 is the compact form, and 2 is the indented form.
        for (int indent : {-1, 2})
            EXPECT_EQ(JsonObjectText(members, indent), whole.dump(indent)) << whole.dump();
    }
}

// JSON text another renderer wrote goes in as it stands, moved in by the
// object's indent when it spans lines, or put on the object's one line.
TEST(JsonMembers, TextMembersGoInAsTheyStand)
{
    // The text is already-formatted JSON that spans four lines.
    const std::vector<JsonMember> members = {ValueMember("a", 1), TextMember("list", "[\n  {\"line\":1},\n  {\"line\":2}\n]")};
    // Each inner line of the text gains the object's two-space indent.
    EXPECT_EQ(JsonObjectText(members, 2), "{\n  \"a\": 1,\n  \"list\": [\n    {\"line\":1},\n    {\"line\":2}\n  ]\n}");
    // In the compact form, the text's line breaks and indents are dropped.
    EXPECT_EQ(JsonObjectText(members, -1), "{\"a\":1,\"list\":[{\"line\":1},{\"line\":2}]}");
    // A name that is not UTF-8 shows U+FFFD rather than stopping the report.
    EXPECT_EQ(JsonObjectText({ValueMember("name", "CAF\xC9")}, -1), "{\"name\":\"CAF\xEF\xBF\xBD\"}");
}

}  // namespace
