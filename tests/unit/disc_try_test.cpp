// kestrin-disc try's pure logic: which Wine a program needs, the menu as
// check reports it, and the comparison of the real install with check's.

#include <gtest/gtest.h>

#include <sstream>

#include "disc_try.h"

namespace {

// The first bytes of a PE program whose header is at 0x80, with machine.
std::string Program(unsigned machine, const std::string &signature = std::string("PE\0\0", 4))
{
    std::string bytes(0x90, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = '\x80';
    bytes.replace(0x80, 4, signature);
    bytes[0x84] = static_cast<char>(machine & 0xFF);
    bytes[0x85] = static_cast<char>(machine >> 8);
    return bytes;
}

TEST(TryProgramBits, ComesFromTheMachineField)
{
    const struct {
        const char *what;
        std::string bytes;
        int bits;
    } cases[] = {
        {"i386", Program(0x014C), 32},
        {"x86-64", Program(0x8664), 64},
        {"ARM64", Program(0xAA64), 0},
        {"no PE signature", Program(0x014C, "NE\0\0"), 0},
        {"no MZ", "ZM" + Program(0x014C).substr(2), 0},
        {"header beyond the bytes", Program(0x014C).substr(0, 0x82), 0},
        {"empty", "", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProgramBits(c.bytes), c.bits) << c.what;
}

TEST(TryMenu, InstallCommandsFirstThenOpenWithItsTail)
{
    const std::string check = R"({"autorun": {"keys": [
        {"key": "OPEN", "value": "\"My Tandel.exe\"  /x y", "file": "My Tandel.exe"},
        {"key": "icon", "value": "Tandel.exe,0", "file": "Tandel.exe"},
        {"key": "shell\\install\\command", "value": "Kestrin.exe &INSTALL.LST", "file": "Kestrin.exe",
         "tail": {"tail": {"latin1": "&INSTALL.LST"}, "job": "install-copy-list"}},
        {"key": "shell\\read\\command", "value": "Kestrin.exe $README.TXT", "file": "Kestrin.exe",
         "tail": {"tail": {"latin1": "$README.TXT"}, "job": "open-document"}},
        {"key": "shell\\home\\command", "value": "Home.exe", "file": "Home.exe"}]}})";
    const std::vector<MenuRun> runs = MenuRunsFromCheck(check);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].kind, "install");
    EXPECT_EQ(runs[0].program, "Kestrin.exe");
    EXPECT_EQ(runs[0].tail, "&INSTALL.LST");
    EXPECT_EQ(runs[0].commandLine, "Kestrin.exe &INSTALL.LST");
    EXPECT_EQ(runs[1].kind, "open");
    EXPECT_EQ(runs[1].program, "My Tandel.exe");
    EXPECT_EQ(runs[1].tail, "/x y");
    EXPECT_EQ(runs[1].commandLine, "\"My Tandel.exe\"  /x y");
}

TEST(TryMenu, NoneWithoutAnAutorun)
{
    EXPECT_TRUE(MenuRunsFromCheck(R"({"autorun": null, "findings": []})").empty());
}

TEST(TryDrives, OtherLettersOnceEachWithoutCAndTheDisc)
{
    EXPECT_EQ(OtherDrives({"C", "t", "T", "D", "U", "notes", "1"}), (std::vector<std::string>{"T", "U"}));
}

TEST(TryCompare, PathsMatchWithoutRegardToCaseAndEachKindIsListed)
{
    const std::vector<std::string> expected = {"C/ORVALON/READ ME.TXT", "C/ORVALON/SITE/INDEX.HTM",
                                               "C/ORVALON/OLD.TXT", "T/A.TXT"};
    const std::vector<std::string> landed = {"C/orvalon/Read Me.txt", "C/ORVALON/SITE/INDEX.HTM", "C/NEW.TXT",
                                             "T/A.TXT"};
    const std::vector<Difference> differences =
        CompareTrees(expected, landed, [](const std::string &a, const std::string &b) {
            EXPECT_EQ(a.size(), b.size()) << "compares the same path: " << a << " with " << b;
            return a != "T/A.TXT";
        });
    ASSERT_EQ(differences.size(), 3u);
    EXPECT_EQ(differences[0].kind, DifferenceKind::Unexpected);
    EXPECT_EQ(differences[0].path, "C/NEW.TXT");
    EXPECT_EQ(differences[1].kind, DifferenceKind::Missing);
    EXPECT_EQ(differences[1].path, "C/ORVALON/OLD.TXT");
    EXPECT_EQ(differences[2].kind, DifferenceKind::DifferentBytes);
    EXPECT_EQ(differences[2].path, "T/A.TXT");
}

TEST(TryReport, DifferencesMakeStatusOneAndAreNamedInBothForms)
{
    TryReport report{"disc.iso", {{"install", "Kestrin.exe", "&INSTALL.LST", "Kestrin.exe &INSTALL.LST", 64, 0}},
                     {"C/A.TXT"}};
    EXPECT_EQ(report.Status(), 0);
    report.differences = {{DifferenceKind::Missing, "C/ORVALON/B.TXT"}};
    EXPECT_EQ(report.Status(), 1);
    std::ostringstream text, json;
    WriteTryText(text, report);
    WriteTryJson(json, report);
    EXPECT_NE(text.str().find("missing: C:\\ORVALON\\B.TXT"), std::string::npos) << text.str();
    EXPECT_NE(json.str().find(R"("kind": "missing")"), std::string::npos) << json.str();
    EXPECT_NE(json.str().find(R"("status": 1)"), std::string::npos) << json.str();
}

TEST(TryRecord, ReadsTheRecordersThreeLines)
{
    const OpenedRecord record = ReadOpenedRecord("\"C:\\r.exe\" \"http://x/\"\r\nD:\\\r\n1\r\n");
    EXPECT_EQ(record.commandLine, "\"C:\\r.exe\" \"http://x/\"");
    EXPECT_EQ(record.folder, "D:\\");
    EXPECT_EQ(record.show, "1");
    EXPECT_EQ(ReadOpenedRecord("only a line").folder, "");
}

}  // namespace
