// The disc check's pure logic: names as Windows shows and resolves them,
// AUTORUN.INF as Windows reads it, and the check of a small disc tree held
// in memory: what is flagged and what the install leaves.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "autorun.h"
#include "autorun_reader.h"
#include "disc_check.h"
#include "host_names.h"
#include "iso_tree.h"
#include "name_tree.h"
#include "udf_volume.h"
#include "volume_descriptor.h"

namespace {

// ShownIsoName drops a ";" version only when digits follow it, so "X.Y;Z" stays whole; a dot left
// at the end by that cut goes too ("README.;1" gives "README"), while the lone "." is kept.
TEST(NameTree, IsoNamesLoseTheirVersionAndATrailingDot)
{
    const std::pair<const char *, const char *> cases[] = {
        {"INDEX.HTM;1", "INDEX.HTM"}, {"README.;1", "README"}, {"A;12", "A"},
        {"SUB", "SUB"},               {"X.Y;Z", "X.Y;Z"},     // not a version
        {".", "."},
    };
    for (const auto &[recorded, shown] : cases)
        EXPECT_EQ(ShownIsoName(recorded), shown) << recorded;
}

// Forward slashes split names as backslashes do; a leading separator and "." are dropped; ".."
// takes back the previous name but stops at the start; trailing dots and blanks are cut from the
// last name only. An empty path gives no names.
TEST(NameTree, PathsResolveAsTheFileCallsResolveThem)
{
    using Names = std::vector<std::string>;
    const std::pair<const char *, Names> cases[] = {
        {"SITE\\INDEX.HTM", {"SITE", "INDEX.HTM"}},
        {"\\SITE//a/b.txt", {"SITE", "a", "b.txt"}},
        {".\\A\\..\\B", {"B"}},
        {"..\\..\\A", {"A"}},  // never above the start
        {"A\\name. . ", {"A", "name"}},
        {"A.\\b", {"A.", "b"}},  // only the last name loses its dots
        {"", {}},
    };
    for (const auto &[path, names] : cases)
        EXPECT_EQ(SplitWindowsPath(path), names) << path;
}

// Add takes the parent index (0 is the root), the name, whether it is a folder and, for a file, a
// size, and returns the new node's index; lookups compare names with only A–Z folded.
TEST(NameTree, LookupIgnoresAsciiCaseOnly)
{
    NameTree tree;
    const size_t site = tree.Add(0, "Site", true);
    const size_t file = tree.Add(site, "Caf\xC3\xA9.txt", false, 3);
    EXPECT_EQ(tree.Find({"SITE", "caf\xC3\xA9.TXT"}), file);
    PathFinder finder(tree);
    EXPECT_EQ(finder.Find("site\\CAF\xC3\xA9.txt"), file);
    // ".." takes "other" back before any lookup, so a folder the tree lacks does no harm there,
    // and the last name's trailing ". " is cut.
    EXPECT_EQ(finder.Find("SITE\\other\\..\\caf\xC3\xA9.txt. "), file);  // not the folder kept
    // Going up from "site" lands on the root, index 0.
    EXPECT_EQ(finder.Find("site\\.."), 0u);
    EXPECT_EQ(tree.Find({"SITE", "CAF\xC3\x89.TXT"}), kNoNode);  // É is not folded
    EXPECT_EQ(tree.Find({"SITE", "caf\xC3\xA9.txt", "x"}), kNoNode);  // a file holds nothing
    // PathOf joins the names as they were added, in their own case, with backslashes.
    EXPECT_EQ(tree.PathOf(file), "Site\\Caf\xC3\xA9.txt");
}

// A directory record: extent, size, flags and name as recorded.
std::string IsoRecord(uint32_t block, uint32_t size, unsigned char flags, const std::string &name)
{
    // A 33-byte fixed part: only the first four bytes of the extent (at 2) and of the size (at 10)
    // are filled, least significant first; the flags sit at 25 and the name length at 32, and the
    // name follows.
    std::string record(33, '\0');
    for (int i = 0; i < 4; ++i) {
        record[2 + i] = static_cast<char>(block >> (8 * i));
        record[10 + i] = static_cast<char>(size >> (8 * i));
    }
    record[25] = static_cast<char>(flags);
    record[32] = static_cast<char>(name.size());
    record += name;
    // A pad byte keeps the record's length even, and the length written at byte 0 afterwards
    // counts that pad.
    if (record.size() % 2)
        record += '\0';
    record[0] = static_cast<char>(record.size());
    return record;
}

// An image of blocks: 16 empty, the primary descriptor (its root at block
// 18), the terminator, then the root folder's records and the blocks after.
std::string IsoImage(const std::string &rootRecords, size_t blocks)
{
    // All blocks start zeroed, so whatever the root's records leave unwritten reads as an empty
    // record.
    std::string image(blocks * kIsoBlockSize, '\0');
    std::string primary(kIsoBlockSize, '\0');
    primary.replace(0, 6, "\x01" "CD001");
    // The root's record at byte 156 of the primary descriptor is 34 bytes: 33 fixed plus its
    // one-byte name 0, even with no pad.
    primary.replace(156, 34, IsoRecord(18, kIsoBlockSize, 2, std::string(1, '\0')));
    image.replace(16 * kIsoBlockSize, kIsoBlockSize, primary);
    // A type byte of 0xFF after the identifier makes block 17 the terminator, so no descriptor
    // after it is read.
    image.replace(17 * kIsoBlockSize, 6, "\xFF" "CD001");
    // The "." and ".." records, named by the bytes 0 and 1, both point at block 18: the root is
    // its own parent.
    const std::string dots = IsoRecord(18, kIsoBlockSize, 2, std::string(1, '\0')) +
                             IsoRecord(18, kIsoBlockSize, 2, std::string(1, '\1'));
    // The root's records must fit in block 18 after these two, for the root's size is given as one
    // block.
    image.replace(18 * kIsoBlockSize, dots.size() + rootRecords.size(), dots + rootRecords);
    return image;
}

// The image size bounds the tree, and each read fails rather than returning fewer bytes when its
// range runs past the end.
DiscTree ReadIsoTreeOf(const std::string &image)
{
    return ReadIsoTree(image.size(), [&](uint64_t offset, size_t size, std::string *bytes) {
        if (offset + size > image.size())
            return false;
        *bytes = image.substr(offset, size);
        return true;
    });
}

// A file of several extents (one record each, all but the last marked as
// continued) is one file whose size is theirs added up; a file past the
// image's end is marked; an associated file is not shown.
TEST(IsoTree, RecordsBecomeTheNamesWindowsShows)
{
    // 0x80 on the record at block 20 joins it with the next record, giving BIG.BIN 100 + 50 = 150
    // bytes; HIDDEN.RSC's flag 4 leaves it out; block 900 lies past the 24-block image.
    const std::string records = IsoRecord(20, 100, 0x80, "BIG.BIN;1") + IsoRecord(21, 50, 0, "BIG.BIN;1") +
                                IsoRecord(22, 10, 4, "HIDDEN.RSC;1") + IsoRecord(900, 10, 0, "FAR.TXT;1") +
                                IsoRecord(22, 10, 0, "NEAR.TXT;1");
    const DiscTree iso = ReadIsoTreeOf(IsoImage(records, 24));
    ASSERT_EQ(iso.problem, "");
    EXPECT_EQ(iso.names, DiscNames::Iso9660);
    // The root and three files: the associated HIDDEN.RSC gets no node.
    ASSERT_EQ(iso.tree.size(), 4u);
    EXPECT_EQ(iso.tree[1].name, "BIG.BIN");
    EXPECT_EQ(iso.tree[1].size, 150u);
    // extentStart indexes the extents list per node, so BIG.BIN (node 1) owns the two entries up
    // to where node 2's start.
    EXPECT_EQ(iso.extentStart[2] - iso.extentStart[1], 2u);
    EXPECT_EQ(iso.extents[iso.extentStart[1] + 1].offset, 21 * kIsoBlockSize);
    EXPECT_EQ(iso.tree[2].name, "FAR.TXT");
    EXPECT_TRUE(iso.tree[2].pastEnd);
    EXPECT_EQ(iso.tree[3].name, "NEAR.TXT");
    EXPECT_FALSE(iso.tree[3].pastEnd);
}

TEST(IsoTree, AFolderPointingBackUpItsPathEndsTheRead)
{
    // The LOOP record points back at block 18, the root it sits in, so reading it would visit the
    // root again; the read stops with the problem text instead.
    const DiscTree iso = ReadIsoTreeOf(IsoImage(IsoRecord(18, kIsoBlockSize, 2, "LOOP"), 20));
    EXPECT_EQ(iso.problem, "folder /LOOP/ is a folder already read: the tree loops");
}

TEST(HostNames, NamesTheHostCannotHoldAreShortenedOrLeftOutAndNoted)
{
    NameTree tree;
    // 200 two-byte "é" plus ".html" make a 405-byte name, which this test expects to be shortened.
    const std::string utf8Accents = [] {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "\xC3\xA9";
        return text;
    }();
    const size_t folder = tree.Add(0, "F", true);
    const size_t longName = tree.Add(folder, utf8Accents + ".html", false);
    // Two files with the same name in folder F: the first keeps it and the second is left out as a
    // clash.
    const size_t first = tree.Add(folder, "\xEF\xBF\xBD.TXT", false);
    const size_t twin = tree.Add(folder, "\xEF\xBF\xBD.TXT", false);
    // A folder named ".." gets no host name, and below.txt, added right after it as node dots + 1,
    // is left out with it but gets no note of its own.
    const size_t dots = tree.Add(folder, "..", true);
    tree.Add(dots, "below.txt", false);
    // A file marked past the image's end is left out whatever its name.
    const size_t far = tree.Add(folder, "far.txt", false);
    tree[far].pastEnd = true;
    const size_t other = tree.Add(0, "G", true);
    const size_t sameInOther = tree.Add(other, "\xEF\xBF\xBD.TXT", false);

    // The callback gives each node's name as the host would see it; here it is the disc name
    // itself.
    const HostNames names = NameOnHost(tree, [&](size_t node) { return tree[node].name; });
    const std::string shortened = names.names[longName];
    EXPECT_LE(shortened.size(), kMostHostNameBytes);
    EXPECT_EQ(shortened, ShortenedHostName(utf8Accents + ".html")) << "the same name in every run";
    EXPECT_EQ(shortened.substr(shortened.size() - 5), ".html");
    EXPECT_EQ(shortened.compare(0, 4, "\xC3\xA9\xC3\xA9"), 0);
    EXPECT_NE(shortened.find('~'), std::string::npos);
    // The byte before "~" is 0xA9, the second byte of "é", so the cut fell between whole
    // characters.
    EXPECT_EQ(static_cast<unsigned char>(shortened[shortened.find('~') - 1]), 0xA9) << "no character cut in two";
    EXPECT_EQ(names.names[first], "\xEF\xBF\xBD.TXT");
    EXPECT_EQ(names.names[sameInOther], "\xEF\xBF\xBD.TXT") << "only names in one folder clash";
    // A left-out node's host name is the empty string.
    for (size_t leftOut : {twin, dots, dots + 1, far})
        EXPECT_EQ(names.names[leftOut], "") << tree[leftOut].name;
    // Four notes, in the order of their nodes here; below.txt, left out only because its folder
    // is, has none.
    const std::vector<std::pair<size_t, HostNameChange>> expected = {{longName, HostNameChange::Shortened},
                                                                     {twin, HostNameChange::Clashes},
                                                                     {dots, HostNameChange::NoHostName},
                                                                     {far, HostNameChange::PastEnd}};
    ASSERT_EQ(names.notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(names.notes[i].node, expected[i].first);
        EXPECT_EQ(names.notes[i].change, expected[i].second);
    }
    // The note text names the file by the shown path it is given and the clashing name by its own
    // bytes.
    EXPECT_EQ(HostNameNoteText(names.notes[1], "C:\\F\\?.TXT"),
              "C:\\F\\?.TXT is left out: its name here, \xEF\xBF\xBD.TXT, is another's in the same folder");
}

// A descriptor tag as a disc records it: id 261 at block 35, its CRC over
// the 20 bytes after it, and its checksum over its own 16 bytes.
std::string UdfTagged(uint16_t crcLength = 20)
{
    // The tag id at bytes 0–1 is stored least significant first: 5 + 1 × 256 = 261; bytes 16–35
    // get a pattern so that any change in them alters the CRC.
    std::string block(64, '\0');
    block[0] = 5, block[1] = 1;  // id 261
    block[2] = 2;                // version
    block[12] = 35;              // location
    for (int i = 16; i < 36; ++i)
        block[i] = static_cast<char>(i * 37);
    // The CRC length goes in before the CRC is worked out; byte 11, its high byte, stays 0.
    block[10] = static_cast<char>(crcLength);
    uint16_t crc = 0;
    // CRC with polynomial 0x1021, starting at 0, over crcLength bytes from byte 16, stopping at
    // byte 64, so UdfTagged(60) records a reach past the block's 48 bytes after the tag.
    for (int i = 16; i < 16 + crcLength && i < 64; ++i) {
        crc ^= static_cast<uint16_t>(static_cast<unsigned char>(block[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    // The checksum is summed only after the CRC and its length are stored, as it covers bytes
    // 8–10; it skips byte 4, its own place, and keeps the low byte of the sum.
    block[8] = static_cast<char>(crc & 0xff), block[9] = static_cast<char>(crc >> 8);
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i)
        sum += i == 4 ? 0 : static_cast<unsigned char>(block[i]);
    block[4] = static_cast<char>(sum);
    return block;
}

// A tag is taken only when its checksum, its CRC and its location all
// hold: a block copied elsewhere, or one spoilt after it was written, is not.
TEST(UdfVolume, ATagMustCheckAndNameItsBlock)
{
    // Byte 20 lies inside the CRC's reach (16 to 35) and byte 40 past it; a block cut to 30 bytes
    // ends inside that reach, one cut to 15 inside the 16-byte tag.
    const struct {
        const char *what;
        std::function<void(std::string &)> spoil;
        uint32_t location;
        bool sound;
    } cases[] = {
        {"as written", [](std::string &) {}, 35, true},
        {"read at another block", [](std::string &) {}, 36, false},
        {"a byte after the tag changed", [](std::string &b) { b[20] ^= 1; }, 35, false},
        {"a byte past the CRC's reach changed", [](std::string &b) { b[40] ^= 1; }, 35, true},
        {"the checksum wrong", [](std::string &b) { b[4] ^= 1; }, 35, false},
        {"cut inside its CRC's reach", [](std::string &b) { b.resize(30); }, 35, false},
        {"cut inside the tag", [](std::string &b) { b.resize(15); }, 35, false},
    };
    for (const auto &c : cases) {
        std::string block = UdfTagged();
        c.spoil(block);
        UdfTag tag{};
        // The tag must also name the block it is read at: the same bytes read as block 36 fail.
        EXPECT_EQ(ReadUdfTag(block, c.location, &tag), c.sound) << c.what;
        if (c.sound)
            EXPECT_EQ(tag.id, 261) << c.what;
    }
    UdfTag tag{};
    EXPECT_FALSE(ReadUdfTag(UdfTagged(60), 35, &tag)) << "a CRC reaching past the block";
    // The revision is shown from its hex digits, two before the dot and two after: 0x0102 gives
    // "1.02".
    EXPECT_EQ(UdfRevisionText(0x0102), "1.02");
    EXPECT_EQ(UdfRevisionText(0x0260), "2.60");
}

TEST(VolumeDescriptor, TellsAnImageAndItsSize)
{
    // Type 1, "CD001", version 1; only the first bytes of the two-byte-order fields are set.
    unsigned char block[kDescriptorSize] = {1, 'C', 'D', '0', '0', '1', 1};
    // The volume's block count at byte 80, least significant first: 0x10 + 0x02 × 256 = 528.
    block[80] = 0x10, block[81] = 0x02;   // 528 blocks
    // The block size at byte 128, here 0x0800 = 2048; the image size is their product.
    block[129] = 0x08;                    // of 2048 bytes
    uint64_t bytes = 0;
    ASSERT_TRUE(ReadPrimaryDescriptor(block, &bytes));
    EXPECT_EQ(bytes, 528u * 2048);
    block[0] = 2;  // a supplementary descriptor
    EXPECT_FALSE(ReadPrimaryDescriptor(block, &bytes));
}

TEST(AutorunReader, SectionsAndKeysAsWindowsReadsThem)
{
    // The lines, counted from 1, are: comment, [Other], its open, [ AUTORUN ] (blanks and case
    // ignored), OPEN (5), a comment ended by a lone CR, a second open, the command (8), a line
    // without "=", and icon (10).
    const std::string inf = "; a comment\r\n"
                            "[Other]\r\nopen=Wrong.exe\r\n"
                            "[ AUTORUN ]\nOPEN = Tandel.exe \n; open=Commented.exe\r"
                            "open=Second.exe\r\n"
                            "Shell\\Install\\Command=Kestrin.exe &INSTALL.LST\r\n"
                            "no equals sign\r\n"
                            "icon=\"My Icon.ico\",-2";
    // Only the [autorun] section's keys count: the [Other] open, the commented one, the second
    // open and the line without "=" give none.
    const std::vector<AutorunKey> keys = ReadAutorun(inf);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].key, "OPEN");
    EXPECT_EQ(keys[0].value, "Tandel.exe");  // the first of a key
    EXPECT_EQ(keys[0].line, 5);
    EXPECT_EQ(keys[1].value, "Kestrin.exe &INSTALL.LST");
    EXPECT_EQ(keys[2].line, 10);
    // IconFile drops the quotes and the ",-2" after them.
    EXPECT_EQ(IconFile(keys[2].value), "My Icon.ico");
}

TEST(AutorunReader, WhatAKeyStarts)
{
    // A command key is "open" or "shell\<one name>\command", case apart; a bare verb or a deeper
    // chain is not.
    const std::pair<const char *, bool> keys[] = {
        {"open", true},        {"shell\\install\\command", true}, {"SHELL\\A\\COMMAND", true},
        {"shell\\install", false}, {"shell\\a\\b\\command", false}, {"icon", false}, {"label", false},
        {"shellexecute", false},
    };
    for (const auto &[key, command] : keys)
        EXPECT_EQ(IsCommandKey(key), command) << key;
    EXPECT_TRUE(IsShellExecuteKey("ShellExecute"));
    EXPECT_TRUE(IsLabelKey("LABEL"));
    EXPECT_FALSE(IsLabelKey("labels"));

    // The program is the first word up to a blank or tab, or the whole quoted text when it starts
    // with a quote.
    EXPECT_EQ(CommandProgram("Kestrin.exe &INSTALL.LST"), "Kestrin.exe");
    EXPECT_EQ(CommandProgram("\"Setup Files\\Run Me.exe\" /s"), "Setup Files\\Run Me.exe");
    EXPECT_EQ(CommandProgram("Prog\t/x"), "Prog");
    EXPECT_EQ(IconFile("Tandel.exe,0"), "Tandel.exe");
    // What follows this comma is not an icon index, so the name stays whole.
    EXPECT_EQ(IconFile("a,b.ico"), "a,b.ico");  // a comma inside the name
    // Kestrin is told by the last name of the path, with or without ".exe", in any case;
    // "Kestrin2" does not match.
    EXPECT_TRUE(IsKestrin("BIN\\KESTRIN.EXE"));
    EXPECT_TRUE(IsKestrin("kestrin"));
    EXPECT_FALSE(IsKestrin("Kestrin2.exe"));
}

// A disc held in memory: files and their bytes by path.
struct FakeDisc {
    // Files' bytes are keyed by tree node; a node in unreadable makes the check's read fail with a
    // reason.
    NameTree tree;
    std::map<size_t, std::string> bytes;
    std::set<size_t> unreadable;

    // Folders along the path are found or made, so files added in any order share them; the file's
    // size is its content's.
    void File(const std::string &path, const std::string &content = "x")
    {
        std::vector<std::string> names = SplitWindowsPath(path);
        size_t folder = 0;
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            size_t child = tree.Child(folder, names[i]);
            folder = child != kNoNode ? child : tree.Add(folder, names[i], true);
        }
        bytes[tree.Add(folder, names.back(), false, content.size())] = content;
    }

    // The check, and every finding "name where line path" in the order
    // the report gives them.
    DiscCheck Check(const std::vector<std::string> &lists = {}, std::vector<std::string> *findings = nullptr)
    {
        // Menu findings come in one go once the menu is checked; a list's read failure is told as
        // it begins, and each entry's finding as the entry is handed over.
        struct Collect : CheckSink {
            std::vector<std::string> findings;
            void Add(const Finding &f)
            {
                findings.push_back(std::string(FindingName(f.kind)) + " " + f.where + " " + std::to_string(f.line) +
                                   " " + f.name);
            }
            void MenuChecked(const DiscCheck &check) override
            {
                for (const Finding &f : check.findings)
                    Add(f);
            }
            void ListBegin(const CheckedList &list) override
            {
                if (!list.unreadable.empty())
                    findings.push_back("unreadable " + list.name + " " + list.unreadable);
            }
            void Entry(const CheckedList &, const EntryPreview &, const Finding *f) override
            {
                if (f)
                    Add(*f);
            }
            void ListChecked(const CheckedList &) override {}
        } collect;
        // The read callback fills the bytes or, for an unreadable node, the reason, and returns
        // whether it read; 1252 is the code page the check renders names in.
        DiscCheck check = CheckDisc(
            tree,
            [this](size_t node, std::string *out, std::string *why) {
                if (unreadable.count(node)) {
                    *why = "a read error";
                    return false;
                }
                *out = bytes.at(node);
                return true;
            },
            lists, 1252, collect);
        if (findings)
            *findings = collect.findings;
        return check;
    }
};

// What the install leaves, "C\A\B" (folders end with "\") <- the disc path.
std::vector<std::string> Installed(const DiscCheck &check, const NameTree &disc)
{
    // Nodes whose parent is the root are the drives, "C" or "D", and are left out; folders get a
    // trailing backslash, files the disc path and list line they came from.
    std::vector<std::string> installed;
    for (size_t node = 1; node < check.machine.size(); ++node) {
        const TreeNode &n = check.machine[node];
        if (n.parent == 0)
            continue;
        installed.push_back(check.machine.PathOf(node) +
                            (n.folder ? "\\" : " <- " + disc.PathOf(n.from) + ":" + std::to_string(n.line)));
    }
    return installed;
}

// The menu of a sound disc: Tandel as the open program and icon, and Kestrin run on INSTALL.LST by
// the install verb.
const char kMenu[] = "[autorun]\r\nopen=Tandel.exe\r\nicon=Tandel.exe,0\r\n"
                     "shell\\install\\command=Kestrin.exe &INSTALL.LST\r\n";

struct CheckCase {
    const char *what;
    std::vector<std::pair<std::string, std::string>> files;  // path, bytes
    std::vector<std::string> lists;                          // --list
    std::vector<std::string> findings;
    std::vector<std::string> installed;
};

TEST(DiscCheck, FindingsAndTheInstall)
{
    const std::string inf = kMenu;
    // Each case gives the files on the disc, the --list names, the findings in report order and
    // every path the install leaves; a missing source still makes the folders above its
    // destination, as the second case's "C\A\" shows.
    const CheckCase cases[] = {
        {"a sound disc; sources and destinations match without regard to case",
         {{"AUTORUN.INF", inf}, {"TANDEL.EXE", ""}, {"KESTRIN.EXE", ""},
          {"INSTALL.LST", "site\\index.htm C:\\App\\Site\\Index.htm\r\nSITE\\A.HTM C:\\APP\\site\\a.htm\r\n"},
          {"SITE\\INDEX.HTM", ""}, {"SITE\\A.HTM", ""}},
         {},
         {},
         {"C\\App\\", "C\\App\\Site\\", "C\\App\\Site\\Index.htm <- SITE\\INDEX.HTM:1",
          "C\\App\\Site\\a.htm <- SITE\\A.HTM:2"}},
        {"a source cut to 8.3, a renamed folder, a missing menu program and icon",
         {{"autorun.inf", "[AutoRun]\r\nopen=Setup.exe\r\nicon=Disc.ico\r\n"
                          "shell\\go\\command=KESTRIN &INSTALL.LST\r\n"},
          {"KESTRIN.EXE", ""},
          {"INSTALL.LST", "SITE\\LONGNAME.HTM C:\\A\\LONGNAME.HTM\r\nPAGES\\B.HTM C:\\A\\B.HTM\r\n"},
          {"SITE\\LONGNA~1.HTM", ""}, {"PAGES2\\B.HTM", ""}},
         {},
         {"missing-program open 2 Setup.exe", "missing-icon icon 3 Disc.ico",
          "missing-source INSTALL.LST 1 SITE\\LONGNAME.HTM", "missing-source INSTALL.LST 2 PAGES\\B.HTM"},
         {"C\\A\\"}},
        {"the list the menu installs is missing; a --list one is read",
         {{"AUTORUN.INF", inf}, {"TANDEL.EXE", ""}, {"KESTRIN.EXE", ""},
          {"SUB\\OTHER.LST", "SUB\\F.TXT D:\\F.TXT\r\n"}, {"SUB\\F.TXT", ""}},
         {"sub\\other.lst"},
         {"missing-list shell\\install\\command 4 INSTALL.LST"},
         {"D\\F.TXT <- SUB\\F.TXT:1"}},
        {"a later entry overwrites an earlier one, keeping the first spelling",
         {{"L.LST", "A.TXT C:\\X\\f.txt\r\nB.TXT C:\\x\\F.TXT\r\n"}, {"A.TXT", ""}, {"B.TXT", ""}},
         {"L.LST"},
         {},
         {"C\\X\\", "C\\X\\f.txt <- B.TXT:2"}},
        {"copies that land nowhere: no folder made, a folder in the way, a folder as source, a bad name",
         {{"L.LST", "A.TXT C:ONE\\a.txt\r\nA.TXT C:\\D\\\r\nA.TXT C:\\D\r\nD C:\\E\\x\r\nA.TXT C:\\E\\con\r\n"
                    "A.TXT C:\\E\\..\\F\\..\\up.txt\r\n"},
          {"A.TXT", ""}, {"D\\IN.TXT", ""}},
         {"L.LST"},
         {"destination-is-folder L.LST 3 C:\\D", "source-is-folder L.LST 4 D",
          "bad-destination-name L.LST 5 C:\\E\\con"},
         // "C:ONE\" still enters C:\ to make its folder (the copy is the trap's)
         {"C\\ONE\\", "C\\D\\", "C\\E\\", "C\\F\\", "C\\up.txt <- A.TXT:6"}},
        {"a \"$\" item must be on the disc unless it names a drive, a share or a scheme",
         {{"AUTORUN.INF", "[autorun]\r\nshell\\a\\command=Kestrin.exe $Docs\\Read.txt\r\n"
                          "shell\\b\\command=Kestrin.exe $http://example.com/\r\n"
                          "shell\\c\\command=Kestrin.exe $Here.txt\r\n"
                          "shell\\d\\command=Kestrin.exe SITE\r\n"},
          {"KESTRIN.EXE", ""}, {"HERE.TXT", ""}},
         {},
         {"missing-document shell\\a\\command 2 Docs\\Read.txt"},
         {}},
        {"shellexecute= opens a document the disc has",
         {{"AUTORUN.INF", "[autorun]\r\nShellExecute=site\\index.htm\r\n"}, {"SITE\\INDEX.HTM", ""}}, {}, {}, {}},
        {"shellexecute= of a program named without .exe", {{"AUTORUN.INF", "[autorun]\r\nshellexecute=Setup /x\r\n"},
         {"SETUP.EXE", ""}}, {}, {}, {}},
        {"shellexecute= of a document the disc lacks",
         {{"AUTORUN.INF", "[autorun]\r\nlabel=Orvalon\r\nshellexecute=\"Read Me.txt\"\r\n"}},
         {},
         {"missing-document shellexecute 3 Read Me.txt"},
         {}},
        {"shellexecute= of an address or a share is not looked for",
         {{"AUTORUN.INF", "[autorun]\r\nshellexecute=http://www.example.com/\r\n"}}, {}, {}, {}},
    };
    // A case flags anything exactly when it expects findings; Flagged counts from the check
    // itself, not from the sink.
    for (const CheckCase &c : cases) {
        FakeDisc disc;
        for (const auto &[path, content] : c.files)
            disc.File(path, content);
        std::vector<std::string> findings;
        const DiscCheck check = disc.Check(c.lists, &findings);
        EXPECT_EQ(findings, c.findings) << c.what;
        EXPECT_EQ(Installed(check, disc.tree), c.installed) << c.what;
        EXPECT_EQ(check.Flagged() > 0, !c.findings.empty()) << c.what;
    }
}

// label= is shown, naming no file; shellexecute= names its file.
TEST(DiscCheck, TheMenuShowsTheLabelAndShellExecute)
{
    FakeDisc disc;
    // The label is the menu's first item; shellexecute's file is its text up to the blank, and an
    // address is marked off the disc rather than looked for.
    disc.File("AUTORUN.INF", "[autorun]\r\nlabel=Orvalon Web\r\nshellexecute=http://x.example/ a\r\n");
    const DiscCheck check = disc.Check();
    ASSERT_EQ(check.menu.size(), 2u);
    EXPECT_EQ(check.menu[0].key.value, "Orvalon Web");
    EXPECT_EQ(check.menu[0].file, "");
    EXPECT_EQ(check.menu[1].file, "http://x.example/");
    EXPECT_TRUE(check.menu[1].offDisc);
    EXPECT_EQ(check.Flagged(), 0);
}

TEST(DiscCheck, ListTrapsAreFlaggedAndTheKitsOwnDiscIsClean)
{
    // WriteAutorun's own menu, with its three programs and its list present, must flag nothing.
    FakeDisc disc;
    disc.File("AUTORUN.INF", WriteAutorun("ORVALON"));
    for (const char *program : {"KESTRIN.EXE", "TANDEL.EXE", "HOME.EXE"})
        disc.File(program);
    disc.File("INSTALL.LST", "A.TXT C:\\ORVALON\\a.txt\r\n");
    disc.File("A.TXT");
    EXPECT_EQ(disc.Check().Flagged(), 0);

    FakeDisc trapped;
    // With no blank, the first line can form no sound entry: the list's tally counts one flagged,
    // while no finding reaches the sink.
    trapped.File("L.LST", "A.TXT\r\nB.TXT C:\\B.TXT\r\n");  // a line without its blank
    trapped.File("A.TXT");
    std::vector<std::string> findings;
    const DiscCheck check = trapped.Check({"L.LST"}, &findings);
    ASSERT_EQ(check.lists.size(), 1u);
    EXPECT_EQ(check.lists[0].tally.flagged, 1);
    EXPECT_TRUE(findings.empty());  // the trap stops the copy; nothing is looked up
    EXPECT_EQ(check.Flagged(), 1);
}

TEST(DiscCheck, AListTheImageCannotGiveIsFlagged)
{
    FakeDisc disc;
    disc.File("L.LST", "A.TXT C:\\A.TXT\r\n");
    // Child finds the list's node by its name under the root, so that reading it fails.
    disc.unreadable.insert(disc.tree.Child(0, "L.LST"));
    std::vector<std::string> findings;
    const DiscCheck check = disc.Check({"L.LST"}, &findings);
    ASSERT_EQ(check.lists.size(), 1u);
    // The failure is told once, as the list begins, with the reason the read gave, and counts as
    // one flagged.
    EXPECT_EQ(findings, std::vector<std::string>{"unreadable L.LST a read error"});  // told when it begins
    EXPECT_EQ(check.Flagged(), 1);
}

TEST(DiscCheck, AUtf16AutorunIsReadInTheCodePage)
{
    // "[autorun]\nopen=Kestrin.exe &Caf\u00E9.lst \u65E5" in UTF-16 with its mark.
    std::string inf = "\xFF\xFE";
    // The mark FF FE, then each UTF-16 unit low byte first.
    for (char16_t c : std::u16string(u"[autorun]\nopen=Kestrin.exe &Caf\u00E9.lst\nicon=\u65E5.ico\n")) {
        inf += static_cast<char>(c & 0xFF);
        inf += static_cast<char>(c >> 8);
    }
    FakeDisc disc;
    disc.File("AUTORUN.INF", inf);
    disc.File("KESTRIN.EXE");
    // Two lists differing only in É against é: É is not folded, so only the é file, holding the
    // entry, can match.
    disc.File("CAF\xC3\x89.LST");  // É: found only by its own spelling
    disc.File("caf\xC3\xA9.lst", "A.TXT C:\\A.TXT\r\n");
    disc.File("A.TXT");
    std::vector<std::string> findings;
    const DiscCheck check = disc.Check({}, &findings);
    ASSERT_EQ(check.lists.size(), 1u);
    // é becomes the byte 0xE9 in code page 1252, and the list is found under its UTF-8 name.
    EXPECT_EQ(check.lists[0].name, "Caf\xE9.lst");  // code page 1252 bytes, as Kestrin is handed them
    EXPECT_EQ(check.lists[0].tally.copies, 1);
    EXPECT_EQ(findings, std::vector<std::string>{"missing-icon icon 3 ?.ico"});  // 日 has no byte in 1252
}

TEST(DiscCheck, AListNamedTwiceIsCheckedOnce)
{
    FakeDisc disc;
    // The menu names INSTALL.LST twice, once through ".\sub\..", and --list names it a third time
    // in other case: all three resolve to one node.
    disc.File("AUTORUN.INF", "[autorun]\r\nopen=Kestrin.exe &INSTALL.LST\r\n"
                             "shell\\again\\command=Kestrin.exe &.\\sub\\..\\install.lst\r\n");
    disc.File("KESTRIN.EXE");
    disc.File("INSTALL.LST", "GONE.TXT C:\\A\\GONE.TXT\r\n");
    std::vector<std::string> findings;
    const DiscCheck check = disc.Check({"Install.Lst"}, &findings);
    // It is checked once, credited to the first key naming it, so its missing source is found
    // once.
    ASSERT_EQ(check.lists.size(), 1u);
    EXPECT_EQ(check.lists[0].from, "open");
    EXPECT_EQ(findings, std::vector<std::string>{"missing-source INSTALL.LST 1 GONE.TXT"});
}

}  // namespace
