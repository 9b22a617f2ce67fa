// The "&" job of Kestrin.exe on a real (Wine) drive: folders made, files
// copied, the list consumed. Kestrin starts in a "start" folder: below a
// folder of the test's own on the test drive, or, where the whole drive is
// compared afterwards, on the emptied second drive.

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wine_test_support.h"

namespace {

class CopyList : public testing::Test {
protected:
    void SetUp() override
    {
        root = MakeTestRoot(testing::UnitTest::GetInstance()->current_test_info()->name());
        start = root + "\\start";
        MakeFolders(start + "\\DISK1");
        WriteBytes(start + "\\DISK1\\A.TXT", "first file");
        WriteBytes(start + "\\DISK1\\B.TXT", "second file");
    }

    void RunInstall(const std::string &tail)
    {
        ProgramRun run = RunProgram(ProgramFolder() + "\\Kestrin.exe", "Kestrin.exe &" + tail, start);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 0u);
    }

    std::string root, start;
};

// The platform calls of one install, in their order, as Wine's trace shows
// them: the folder step for each destination with a backslash, the copy for
// each entry with two fields, then the list's deletion.
TEST_F(CopyList, MakesItsPlatformCallsInOrder)
{
    const std::string drive = root.substr(0, 2);
    const std::string name = root.substr(3);
    WriteBytes(start + "\\files.lst", "DISK1\\A.TXT " + root + "\\X\\A.TXT\r\nDISK1\\B.TXT B.TXT");
    std::string functions;
    for (const char *f : {"GetCurrentDirectoryA", "SetCurrentDirectoryA", "CreateDirectoryA",
                          "CopyFileA", "DeleteFileA"})
        functions += std::string("kernel32.") + f + ";";
    std::vector<RelayCall> calls =
        RunProgramWithRelay(ProgramFolder() + "\\Kestrin.exe", "Kestrin.exe &files.lst", start, functions);

    // One line per call: the function and its texts, the buffer length of
    // GetCurrentDirectoryA, and CopyFileA's bFailIfExists.
    std::vector<std::string> seen;
    for (const RelayCall &call : calls) {
        std::vector<std::string> args = SplitArguments(call.arguments);
        std::string line = call.function;
        for (const std::string &arg : args)
            if (!arg.empty() && arg[0] == '"')
                line += " " + arg;
        if (call.function == "GetCurrentDirectoryA")
            line += " " + args.at(0);
        if (call.function == "CopyFileA")
            line += " " + args.at(2);
        seen.push_back(line);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "GetCurrentDirectoryA 00000104",
                        "SetCurrentDirectoryA " + TraceText(drive + "\\"),
                        "CreateDirectoryA " + TraceText(name),
                        "SetCurrentDirectoryA " + TraceText(name),
                        "CreateDirectoryA " + TraceText("X"),
                        "SetCurrentDirectoryA " + TraceText("X"),
                        "SetCurrentDirectoryA " + TraceText(start),
                        "CopyFileA " + TraceText("DISK1\\A.TXT") + " " + TraceText(root + "\\X\\A.TXT") + " 00000000",
                        "CopyFileA " + TraceText("DISK1\\B.TXT") + " " + TraceText("B.TXT") + " 00000000",
                        "DeleteFileA " + TraceText("files.lst"),
                    }));
}

// A list that cannot be opened still has its deletion attempted, and
// nothing else happens.
TEST_F(CopyList, AttemptsToDeleteAListItCannotOpen)
{
    std::string functions;
    for (const char *f : {"CreateDirectoryA", "CopyFileA", "DeleteFileA"})
        functions += std::string("kernel32.") + f + ";";
    for (const std::string &list : {std::string("nosuch.lst"), std::string("\"files.lst\""), std::string()}) {
        SCOPED_TRACE(list);
        std::vector<RelayCall> calls = RunProgramWithRelay(
            ProgramFolder() + "\\Kestrin.exe", "Kestrin.exe &" + list, start, functions);
        ASSERT_FALSE(calls.empty());
        for (const RelayCall &call : calls) {
            EXPECT_EQ(call.function, "DeleteFileA");
            EXPECT_EQ(SplitArguments(call.arguments).at(0), TraceText(list));
        }
    }
}

// One install on the emptied second drive: Kestrin starts in start\, whose
// DISK1\ holds the sources, with the list written at listAt and the tail
// "&" + tail. Each case ends by comparing the whole drive with what it should
// hold, so a folder or file made in the wrong place is seen. "%D%" stands
// for the drive; a path ending in a backslash is a folder, any other a file
// with the content after its "="; folders above the paths are implied.
struct InstallCase {
    const char *name;
    std::vector<std::string> before;  // made before the install, beside the sources
    std::string list;
    std::vector<std::string> after;   // changed or added by the install
    std::string tail = "files.lst";
    std::string listAt = "start\\files.lst";
    bool listStays = false;
};

std::string WithDrive(std::string text, const std::string &drive)
{
    for (size_t at; (at = text.find("%D%")) != std::string::npos;)
        text.replace(at, 3, drive);
    return text;
}

// The drive's contents as the cases write them: every folder (ending in a
// backslash) and every file with its content after a "=".
std::vector<std::string> DriveContents(const std::string &drive)
{
    std::vector<std::string> contents;
    for (const std::string &path : ListTree(drive))
        contents.push_back(path.back() == '\\' ? path
                                               : path + "=" + ReadBytes(drive + "\\" + path).value_or("?"));
    return contents;
}

// Paths as the cases write them, with the folders above them, sorted; a
// later path replaces an earlier one of the same name.
std::vector<std::string> Expand(const std::vector<std::string> &paths)
{
    std::map<std::string, std::string> tree;  // path, content or "" for a folder
    for (const std::string &item : paths) {
        const size_t equals = item.find('=');
        const std::string path = item.substr(0, equals);
        for (size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1))
            tree.emplace(path.substr(0, slash + 1), "");
        if (equals != std::string::npos)
            tree[path] = "=" + item.substr(equals + 1);
    }
    std::vector<std::string> sorted;
    for (const auto &[path, content] : tree)
        sorted.push_back(path + content);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void MakeContents(const std::string &drive, const std::vector<std::string> &paths)
{
    for (const std::string &item : paths) {
        const size_t equals = item.find('=');
        const std::string path = drive + "\\" + item.substr(0, equals);
        MakeFolders(path.substr(0, path.find_last_of('\\')));
        if (equals != std::string::npos)
            WriteBytes(path, item.substr(equals + 1));
    }
}

void ExpectInstall(const InstallCase &c)
{
    SCOPED_TRACE(c.name);
    const std::string drive = SecondDrive();
    EmptyFolder(drive);
    ASSERT_TRUE(ListTree(drive).empty()) << "the second drive cannot be emptied";
    std::vector<std::string> before = {"start\\DISK1\\A.TXT=first file", "start\\DISK1\\B.TXT=second file"};
    before.insert(before.end(), c.before.begin(), c.before.end());
    const std::string list = WithDrive(c.list, drive);
    MakeContents(drive, before);
    MakeContents(drive, {c.listAt + "=" + list});

    ProgramRun run = RunProgram(ProgramFolder() + "\\Kestrin.exe", "Kestrin.exe &" + WithDrive(c.tail, drive),
                                drive + "\\start");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);

    std::vector<std::string> after = before;
    for (const std::string &item : c.after)
        after.push_back(WithDrive(item, drive));
    if (c.listStays)
        after.push_back(c.listAt + "=" + list);
    else
        after.push_back(c.listAt.substr(0, c.listAt.find_last_of('\\') + 1));  // its folder stays
    EXPECT_EQ(DriveContents(drive), Expand(after));
    EmptyFolder(drive);
}

// The three lines of the format's worked example, with the drive in place of
// C:, CR LF line ends and no line end after the last line.
TEST_F(CopyList, InstallsTheWorkedExample)
{
    ExpectInstall({"worked example",
                   {"start\\DISK1\\VIEWER.EXE=viewer", "start\\DISK1\\NOTES.TXT=notes",
                    "start\\DISK1\\SETUP.INI=setup"},
                   "DISK1\\VIEWER.EXE %D%\\TOOLS\\VIEWER\\VIEWER.EXE\r\n"
                   "DISK1\\NOTES.TXT %D%\\TOOLS\\VIEWER\\DOCS\\READ ME.TXT\r\n"
                   "DISK1\\SETUP.INI SETUP.INI",
                   // The start folder was current again for the last, relative, copy.
                   {"TOOLS\\VIEWER\\VIEWER.EXE=viewer", "TOOLS\\VIEWER\\DOCS\\READ ME.TXT=notes",
                    "start\\SETUP.INI=setup"}});
}

TEST_F(CopyList, InstallsAsTheListSays)
{
    const InstallCase cases[] = {
        {"goes beneath folders that exist", {"OLD\\KEEP\\other.txt=untouched"},
         "DISK1\\A.TXT %D%\\OLD\\KEEP\\NEW\\A.TXT\n", {"OLD\\KEEP\\NEW\\A.TXT=first file"}},
        // A name that can be neither created nor entered leaves the current
        // folder where it was: the names after it land one level up, and the
        // copy goes to the path as written.
        {"a file in the way moves later folders up", {"A=a file named A"},
         "DISK1\\A.TXT %D%\\A\\B\\A.TXT\n", {"B\\"}},
        {"copies into the drive root", {},
         "DISK1\\A.TXT %D%\\ROOT.TXT\nDISK1\\B.TXT B.TXT\n",
         {"ROOT.TXT=first file", "start\\B.TXT=second file"}},
        {"a destination ending in a backslash makes its folders only", {},
         "DISK1\\A.TXT %D%\\X\\Y\\\nDISK1\\B.TXT B.TXT\n", {"X\\Y\\", "start\\B.TXT=second file"}},
        {"doubled backslashes make no empty names", {},
         "DISK1\\A.TXT %D%\\\\P\\\\\\Q\\\\A.TXT\n", {"P\\Q\\A.TXT=first file"}},
        // A destination without a colon makes no folders: a relative one is
        // copied relative to the start folder, where its folder must exist.
        {"a relative destination makes no folders", {"start\\HAVE\\"},
         "DISK1\\A.TXT NEW\\A.TXT\nDISK1\\B.TXT HAVE\\B.TXT\n", {"start\\HAVE\\B.TXT=second file"}},
        {"a network destination makes no folders", {},
         "DISK1\\A.TXT \\\\server\\share\\dir\\A.TXT\nDISK1\\B.TXT B.TXT\n", {"start\\B.TXT=second file"}},
        // A drive text too long for a drive root is not made current; the
        // names after its colon are created in the start folder, which is
        // current again for the next entry.
        {"an overlong drive text is passed over", {},
         "DISK1\\A.TXT ABCDEFGHIJKLMNOP:\\LONG\\A.TXT\nDISK1\\B.TXT B.TXT\n",
         {"start\\LONG\\", "start\\B.TXT=second file"}},
        {"a missing source still makes the folders", {},
         "DISK1\\NOSUCH.TXT %D%\\M\\N\\A.TXT\n", {"M\\N\\"}},
        {"an existing destination is overwritten", {"O\\A.TXT=old content, longer than the new"},
         "DISK1\\A.TXT %D%\\O\\A.TXT\n", {"O\\A.TXT=first file"}},
        // Lines that go wrong in the ways the format allows: each is passed
        // over as it reads, and the entries after it are still installed. A
        // leading blank empties the source and leaves "DISK1\A.TXT U" as the
        // drive text, too long for a root: LEAD is made in the start folder.
        // An empty line puts a line feed before the next source.
        {"broken lines are passed over", {},
         " DISK1\\A.TXT %D%\\LEAD\\A.TXT\n"
         "\n"
         "DISK1\\A.TXT %D%\\EMPTY\\A.TXT\n"
         "DISK1\\B.TXT %D%\\GOOD\\B.TXT\r\n",
         {"start\\LEAD\\", "EMPTY\\", "GOOD\\B.TXT=second file"}},
        {"Ctrl-Z ends the list", {},
         "DISK1\\A.TXT %D%\\Z1\\A.TXT\n\x1A" "DISK1\\B.TXT %D%\\Z2\\B.TXT\n", {"Z1\\A.TXT=first file"}},
        {"an absolute list path", {}, "DISK1\\A.TXT %D%\\R1\\A.TXT\n", {"R1\\A.TXT=first file"},
         "%D%\\lists\\abs.lst", "lists\\abs.lst"},
        {"a relative list path", {}, "DISK1\\B.TXT %D%\\R2\\B.TXT\n", {"R2\\B.TXT=second file"},
         "..\\lists\\rel.lst", "lists\\rel.lst"},
        // A list path in double quotes names no file, nor does a missing or
        // an empty one: nothing is installed and the list stays.
        {"a quoted list path", {}, "DISK1\\A.TXT %D%\\Q\\A.TXT\n", {},
         "\"%D%\\start\\files.lst\"", "start\\files.lst", true},
        {"a missing list", {}, "DISK1\\A.TXT %D%\\Q\\A.TXT\n", {}, "nosuch.lst", "start\\files.lst", true},
        {"an empty list path", {}, "DISK1\\A.TXT %D%\\Q\\A.TXT\n", {}, "", "start\\files.lst", true},
    };
    for (const InstallCase &c : cases)
        ExpectInstall(c);
}

// The list is opened without locking others out: a program that holds it
// open for writing does not keep it from being read, nor from being deleted
// when that program allows it.
TEST_F(CopyList, ReadsAListThatAnotherProgramHoldsOpen)
{
    const std::string list = start + "\\files.lst";
    WriteBytes(list, "DISK1\\A.TXT " + root + "\\H\\A.TXT\n");
    HANDLE held = CreateFileA(list.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RunInstall("files.lst");
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(root + "\\H\\A.TXT"), "first file");
    EXPECT_FALSE(IsFile(list));
}

}  // namespace
