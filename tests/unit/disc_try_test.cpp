// kestrin-disc try's pure logic: which Wine a program needs, the menu as
// check reports it, and the comparison of the real install with check's.

#include <gtest/gtest.h>

#include <sstream>

#include "autorun_reader.h"
#include "disc_try.h"
#include "tail_preview.h"

namespace {

// The first bytes of a PE program whose header is at 0x80, with machine.
std::string Program(unsigned machine, const std::string &signature = std::string("PE\0\0", 4))
{
    // The buffer is 0x90 bytes so that the PE signature at 0x80 and the two-byte machine field at
    // 0x84 both fit; every other byte stays zero.
    std::string bytes(0x90, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Offset 0x3C holds where the PE header starts; its upper bytes stay zero, so the offset reads
    // as 0x80.
    bytes[0x3C] = '\x80';
    bytes.replace(0x80, 4, signature);
    // The machine is stored little-endian: for 0x8664, byte 0x84 gets 0x64 and byte 0x85 gets
    // 0x86.
    bytes[0x84] = static_cast<char>(machine & 0xFF);
    bytes[0x85] = static_cast<char>(machine >> 8);
    return bytes;
}

TEST(TryProgramBits, ComesFromTheMachineField)
{
    // Only i386 and x86-64 give a bit count; an unknown machine, a wrong signature, a missing MZ
    // or a header cut off at 0x82 all give 0.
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

// A menu item as check reads it: Kestrin's tail where it starts Kestrin.
MenuItem Item(const std::string &key, const std::string &value, const std::string &file)
{
    MenuItem item;
    item.key = {key, value, 1};
    item.file = file;
    // The tail is filled in only for items that start Kestrin; for any other item it stays empty.
    item.kestrin = IsKestrin(file);
    if (item.kestrin)
        item.tail = PreviewCommandLine(value);
    return item;
}

TEST(TryMenu, InstallCommandsFirstThenOpenWithItsTail)
{
    // Six items but only three runs are expected: the icon and the read and home commands give
    // none, and the shell commands come before open in the order listed.
    const std::vector<MenuItem> menu = {
        Item("OPEN", "\"My Tandel.exe\"  /x y", "My Tandel.exe"),
        Item("icon", "Tandel.exe,0", "Tandel.exe"),
        Item("shell\\install\\command", "Kestrin.exe &INSTALL.LST", "Kestrin.exe"),
        Item("shell\\read\\command", "Kestrin.exe $README.TXT", "Kestrin.exe"),
        Item("shell\\home\\command", "Home.exe", "Home.exe"),
        Item("shell\\caf\xE9\\command", "Kestrin.exe &CAF\xC9.LST", "Kestrin.exe"),
    };
    const std::vector<MenuRun> runs = MenuRunsOf(menu, 1252);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].kind, "install");
    EXPECT_EQ(runs[0].program, "Kestrin.exe");
    EXPECT_EQ(runs[0].tail, "&INSTALL.LST");
    EXPECT_EQ(runs[0].commandLine, "Kestrin.exe &INSTALL.LST");
    EXPECT_EQ(runs[1].commandLine, "Kestrin.exe &CAF\xC3\x89.LST");  // code page 1252, in UTF-8
    EXPECT_EQ(runs[2].kind, "open");
    EXPECT_EQ(runs[2].program, "My Tandel.exe");
    // The tail drops the quoted program and the two spaces after it, while commandLine keeps the
    // value exactly as written.
    EXPECT_EQ(runs[2].tail, "/x y");
    EXPECT_EQ(runs[2].commandLine, "\"My Tandel.exe\"  /x y");
}

TEST(TryMenu, NoneWithoutAnAutorun)
{
    EXPECT_TRUE(MenuRunsOf({}, 1252).empty());
}

TEST(TryDrives, OtherLettersOnceEachWithoutCAndTheDisc)
{
    // Only single letters are kept, upper-cased and once each: "t" and "T" give one "T", while
    // "C", "D", "notes" and "1" are dropped.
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
            // The callback returns false only for T/A.TXT, and that path alone is reported as
            // DifferentBytes, so a true result means the contents agree.
            EXPECT_EQ(a.size(), b.size()) << "compares the same path: " << a << " with " << b;
            return a != "T/A.TXT";
        });
    // The expected order is the unexpected "C/NEW.TXT", then the missing path, then the one whose
    // bytes differ; the case-only difference of READ ME.TXT is not listed.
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
    // With no differences the status is 0, and a single difference makes it 1.
    EXPECT_EQ(report.Status(), 0);
    report.differences = {{DifferenceKind::Missing, "C/ORVALON/B.TXT"}};
    EXPECT_EQ(report.Status(), 1);
    std::ostringstream text, json;
    WriteTryText(text, report);
    WriteTryJson(json, report);
    // The text form turns the first segment into a drive and slashes into backslashes:
    // "C/ORVALON/B.TXT" becomes "C:\ORVALON\B.TXT".
    EXPECT_NE(text.str().find("missing: C:\\ORVALON\\B.TXT"), std::string::npos) << text.str();
    EXPECT_NE(json.str().find(R"("kind": "missing")"), std::string::npos) << json.str();
    EXPECT_NE(text.str().find("Ran contained: no network, host files hidden, the disc read-only."),
              std::string::npos) << text.str();
    EXPECT_NE(json.str().find(R"("contained": true)"), std::string::npos) << json.str();
    EXPECT_NE(json.str().find(R"("status": 1)"), std::string::npos) << json.str();
}

TEST(TryRecord, ReadsTheRecordersThreeLines)
{
    // The lines are split at CRLF: the command line, then the folder, then the show value.
    const OpenedRecord record = ReadOpenedRecord("\"C:\\r.exe\" \"http://x/\"\r\nD:\\\r\n1\r\n");
    EXPECT_EQ(record.commandLine, "\"C:\\r.exe\" \"http://x/\"");
    EXPECT_EQ(record.folder, "D:\\");
    EXPECT_EQ(record.show, "1");
    // Input with fewer than three lines leaves the folder empty.
    EXPECT_EQ(ReadOpenedRecord("only a line").folder, "");
}

}  // namespace
