// The "&" job of Kestrin.exe on a real (Wine) drive: folders made, files
// copied, the list consumed. Each test works in a folder of its own on the
// test drive; Kestrin starts in its "start" subfolder.

#include <windows.h>

#include <string>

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

    // Writes the list at listPath and runs Kestrin with tail "&" + tail.
    void Install(const std::string &listPath, const std::string &bytes,
                 const std::string &tail)
    {
        WriteBytes(listPath, bytes);
        RunInstall(tail);
    }

    void RunInstall(const std::string &tail)
    {
        ProgramRun run = RunProgram(ProgramFolder() + "\\Kestrin.exe", "Kestrin.exe &" + tail, start);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 0u);
    }

    // A list in the start folder, named relative to it.
    void InstallList(const std::string &bytes)
    {
        Install(start + "\\files.lst", bytes, "files.lst");
        EXPECT_FALSE(IsFile(start + "\\files.lst")) << "the list is deleted";
    }

    std::string root, start;
};

// The three lines of the format's worked example, with the test drive in
// place of C:, CR LF line ends and no line end after the last line.
TEST_F(CopyList, InstallsTheWorkedExample)
{
    const std::string drive = root.substr(0, 2);
    WriteBytes(start + "\\DISK1\\VIEWER.EXE", "viewer");
    WriteBytes(start + "\\DISK1\\NOTES.TXT", "notes");
    WriteBytes(start + "\\DISK1\\SETUP.INI", "setup");
    const std::string list = root + "\\files.lst";
    Install(list,
            "DISK1\\VIEWER.EXE " + drive + "\\TOOLS\\VIEWER\\VIEWER.EXE\r\n"
            "DISK1\\NOTES.TXT " + drive + "\\TOOLS\\VIEWER\\DOCS\\READ ME.TXT\r\n"
            "DISK1\\SETUP.INI SETUP.INI",
            list);

    EXPECT_EQ(ReadBytes(drive + "\\TOOLS\\VIEWER\\VIEWER.EXE"), "viewer");
    EXPECT_EQ(ReadBytes(drive + "\\TOOLS\\VIEWER\\DOCS\\READ ME.TXT"), "notes");
    // The start folder was current again for the last, relative, copy.
    EXPECT_EQ(ReadBytes(start + "\\SETUP.INI"), "setup");
    EXPECT_FALSE(IsFile(list)) << "the list is deleted";
}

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
    bool skipped = false;
    std::vector<RelayCall> calls =
        RunProgramWithRelay(ProgramFolder() + "\\Kestrin.exe", "Kestrin.exe &files.lst", start, functions, &skipped);
    if (skipped)
        GTEST_SKIP() << "the harness does not keep Wine's trace (KESTRIN_WINE_STDERR)";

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
        bool skipped = false;
        std::vector<RelayCall> calls = RunProgramWithRelay(
            ProgramFolder() + "\\Kestrin.exe", "Kestrin.exe &" + list, start, functions, &skipped);
        if (skipped)
            GTEST_SKIP() << "the harness does not keep Wine's trace (KESTRIN_WINE_STDERR)";
        ASSERT_FALSE(calls.empty());
        for (const RelayCall &call : calls) {
            EXPECT_EQ(call.function, "DeleteFileA");
            EXPECT_EQ(SplitArguments(call.arguments).at(0), TraceText(list));
        }
    }
}

TEST_F(CopyList, GoesBeneathFoldersThatExist)
{
    MakeFolders(root + "\\OLD\\KEEP");
    WriteBytes(root + "\\OLD\\KEEP\\other.txt", "untouched");
    InstallList("DISK1\\A.TXT " + root + "\\OLD\\KEEP\\NEW\\A.TXT\n");
    EXPECT_EQ(ReadBytes(root + "\\OLD\\KEEP\\NEW\\A.TXT"), "first file");
    EXPECT_EQ(ReadBytes(root + "\\OLD\\KEEP\\other.txt"), "untouched");
}

// A name that can be neither created nor entered leaves the current folder
// where it was: the names after it land one level up.
TEST_F(CopyList, AFileInTheWayMovesLaterFoldersUp)
{
    WriteBytes(root + "\\A", "a file named A");
    InstallList("DISK1\\A.TXT " + root + "\\A\\B\\A.TXT\n");
    EXPECT_TRUE(IsFile(root + "\\A"));
    EXPECT_TRUE(IsFolder(root + "\\B"));
    EXPECT_FALSE(IsFile(root + "\\B\\A.TXT")) << "the copy goes to the path as written";
}

TEST_F(CopyList, CopiesIntoTheDriveRoot)
{
    const std::string drive = root.substr(0, 2);
    const std::string target = drive + "\\" + "CopiesIntoTheDriveRoot.TXT";
    DeleteFileA(target.c_str());
    InstallList("DISK1\\A.TXT " + target + "\nDISK1\\B.TXT B.TXT\n");
    EXPECT_EQ(ReadBytes(target), "first file");
    EXPECT_EQ(ReadBytes(start + "\\B.TXT"), "second file") << "the start folder is restored";
    DeleteFileA(target.c_str());
}

TEST_F(CopyList, DestinationEndingInABackslashMakesItsFoldersOnly)
{
    InstallList("DISK1\\A.TXT " + root + "\\X\\Y\\\nDISK1\\B.TXT B.TXT\n");
    EXPECT_TRUE(IsFolder(root + "\\X\\Y"));
    EXPECT_EQ(ReadBytes(start + "\\B.TXT"), "second file");
}

TEST_F(CopyList, DoubledBackslashesMakeNoEmptyNames)
{
    InstallList("DISK1\\A.TXT " + root + "\\\\P\\\\\\Q\\\\A.TXT\n");
    EXPECT_TRUE(IsFolder(root + "\\P\\Q"));
    EXPECT_EQ(ReadBytes(root + "\\P\\Q\\A.TXT"), "first file");
}

// A destination without a colon makes no folders: a relative one is copied
// relative to the start folder, where its folder must already exist.
TEST_F(CopyList, RelativeDestinationMakesNoFolders)
{
    MakeFolders(start + "\\HAVE");
    InstallList("DISK1\\A.TXT NEW\\A.TXT\nDISK1\\B.TXT HAVE\\B.TXT\n");
    EXPECT_FALSE(IsFolder(start + "\\NEW"));
    EXPECT_FALSE(IsFolder(root.substr(0, 2) + "\\NEW"));
    EXPECT_EQ(ReadBytes(start + "\\HAVE\\B.TXT"), "second file");
}

TEST_F(CopyList, NetworkDestinationMakesNoFolders)
{
    InstallList("DISK1\\A.TXT \\\\server\\share\\dir\\A.TXT\nDISK1\\B.TXT B.TXT\n");
    EXPECT_FALSE(IsFolder(start + "\\server"));
    EXPECT_FALSE(IsFolder(start + "\\dir"));
    EXPECT_EQ(ReadBytes(start + "\\B.TXT"), "second file");
}

// A drive text too long for a drive root is not made current; the names
// after its colon are still created, where the current folder is (the start
// folder), and the start folder is current again for the next entry.
TEST_F(CopyList, OverlongDriveTextIsPassedOver)
{
    InstallList("DISK1\\A.TXT ABCDEFGHIJKLMNOP:\\LONG\\A.TXT\nDISK1\\B.TXT B.TXT\n");
    EXPECT_TRUE(IsFolder(start + "\\LONG"));
    EXPECT_EQ(ReadBytes(start + "\\B.TXT"), "second file");
}

TEST_F(CopyList, MissingSourceStillMakesTheFolders)
{
    InstallList("DISK1\\NOSUCH.TXT " + root + "\\M\\N\\A.TXT\n");
    EXPECT_TRUE(IsFolder(root + "\\M\\N"));
    EXPECT_FALSE(IsFile(root + "\\M\\N\\A.TXT"));
}

TEST_F(CopyList, OverwritesAnExistingDestination)
{
    MakeFolders(root + "\\O");
    WriteBytes(root + "\\O\\A.TXT", "old content, longer than the new");
    InstallList("DISK1\\A.TXT " + root + "\\O\\A.TXT\n");
    EXPECT_EQ(ReadBytes(root + "\\O\\A.TXT"), "first file");
}

TEST(CopyListSkipped, ReadOnlyDestinationIsNotOverwritten)
{
    GTEST_SKIP() << "Wine, run as root, lets CopyFileA overwrite a read-only file";
}

// Lines that go wrong in the ways the format allows, in one list: each is
// passed over as it reads, and the entries after it are still installed.
TEST_F(CopyList, PassesOverBrokenLines)
{
    InstallList(" DISK1\\A.TXT " + root + "\\LEAD\\A.TXT\n"  // empty source
                "\n"                                          // swallows the next source
                "DISK1\\A.TXT " + root + "\\EMPTY\\A.TXT\n"
                "DISK1\\B.TXT " + root + "\\GOOD\\B.TXT\r\n");
    EXPECT_FALSE(IsFile(root + "\\LEAD\\A.TXT")) << "an empty source is not copied";
    EXPECT_TRUE(IsFolder(root + "\\EMPTY"));
    EXPECT_FALSE(IsFile(root + "\\EMPTY\\A.TXT")) << "a source holding a line feed";
    EXPECT_EQ(ReadBytes(root + "\\GOOD\\B.TXT"), "second file");
}

TEST_F(CopyList, StopsAtCtrlZ)
{
    InstallList("DISK1\\A.TXT " + root + "\\Z1\\A.TXT\n\x1A"
                "DISK1\\B.TXT " + root + "\\Z2\\B.TXT\n");
    EXPECT_EQ(ReadBytes(root + "\\Z1\\A.TXT"), "first file");
    EXPECT_FALSE(IsFolder(root + "\\Z2"));
}

TEST_F(CopyList, ListPathIsAbsoluteOrRelative)
{
    MakeFolders(root + "\\lists");
    Install(root + "\\lists\\abs.lst", "DISK1\\A.TXT " + root + "\\R1\\A.TXT\n",
            root + "\\lists\\abs.lst");
    Install(root + "\\lists\\rel.lst", "DISK1\\B.TXT " + root + "\\R2\\B.TXT\n",
            "..\\lists\\rel.lst");
    EXPECT_EQ(ReadBytes(root + "\\R1\\A.TXT"), "first file");
    EXPECT_EQ(ReadBytes(root + "\\R2\\B.TXT"), "second file");
    EXPECT_FALSE(IsFile(root + "\\lists\\abs.lst"));
    EXPECT_FALSE(IsFile(root + "\\lists\\rel.lst"));
}

// A list path in double quotes names no file: nothing is installed and the
// list stays where it is. A missing list changes nothing either.
TEST_F(CopyList, UnopenableListInstallsNothing)
{
    const std::string list = start + "\\files.lst";
    Install(list, "DISK1\\A.TXT " + root + "\\Q\\A.TXT\n", "\"" + list + "\"");
    EXPECT_FALSE(IsFolder(root + "\\Q"));
    EXPECT_TRUE(IsFile(list));

    RunInstall(start + "\\nosuch.lst");
    RunInstall("");
    EXPECT_FALSE(IsFolder(root + "\\Q"));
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
