// The publisher's disc under Wine: the harness has made an image of a small
// staging site with kestrin-disc and this build's programs, and mapped it,
// extracted and read-only, as the CD-ROM drive D:. The install is started
// exactly as the disc's autorun menu starts it.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher_build.h"
#include "wine_test_support.h"

namespace {

std::string Setting(const char *name)
{
    char value[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// A line of a text file, CR LF or LF ended, without its line end.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

class Disc : public testing::Test {
protected:
    void SetUp() override
    {
        drive = Setting("KESTRIN_DISC");
        staging = Setting("KESTRIN_DISC_STAGING");
        // A disc test never goes quiet: without the disc it fails.
        ASSERT_FALSE(drive.empty() || staging.empty())
            << "the harness made no disc (KESTRIN_DISC): is build/native/bin/kestrin-disc built?";
        root = drive + "\\";
    }

    std::string drive, staging, root;
    const std::string installRoot = "C:\\ORVALON";
};

TEST_F(Disc, IsACdRomWithTheKitInItsRoot)
{
    EXPECT_EQ(GetDriveTypeA(root.c_str()), static_cast<UINT>(DRIVE_CDROM));
    for (const char *name : {"KESTRIN.EXE", "TANDEL.EXE", "HOME.EXE", "INSTALL.LST", "AUTORUN.INF"})
        EXPECT_TRUE(IsFile(root + name)) << name;
    const DWORD attributes = GetFileAttributesA((root + "INSTALL.LST").c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY));

    const std::vector<std::string> autorun = Lines(ReadBytes(root + "AUTORUN.INF").value_or(""));
    EXPECT_EQ(autorun.at(0), "[autorun]");
    EXPECT_EQ(autorun.at(1), "open=Tandel.exe");
    EXPECT_NE(std::find(autorun.begin(), autorun.end(), "shell\\install\\command=Kestrin.exe &INSTALL.LST"),
              autorun.end());
    EXPECT_NE(std::find(autorun.begin(), autorun.end(), "shell\\home\\command=Home.exe"), autorun.end());
}

TEST_F(Disc, TheAutorunMenuInstallsTheStagingFolderExactly)
{
    RemoveTree(installRoot);
    // What the menu entry runs: its command line, in the disc's root.
    const ProgramRun run = RunProgram(root + "KESTRIN.EXE", "Kestrin.exe &INSTALL.LST", root);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);

    const std::vector<std::string> staged = ListTree(staging);
    ASSERT_FALSE(staged.empty());
    ASSERT_EQ(ListTree(installRoot), staged);  // name for name, case included
    for (const std::string &path : staged) {
        if (path.back() == '\\')
            continue;
        const std::optional<std::string> installed = ReadBytes(installRoot + "\\" + path);
        ASSERT_TRUE(installed.has_value()) << path;
        EXPECT_TRUE(*installed == ReadBytes(staging + "\\" + path).value()) << path << " differs";
    }
    // A CD-ROM keeps the list that Kestrin tries to delete.
    EXPECT_TRUE(IsFile(root + "INSTALL.LST"));
}

TEST_F(Disc, TandelOpensTheWelcomePageWithTheDiscAsWorkingFolder)
{
    const std::vector<RelayCall> calls =
        RunProgramWithRelay(root + "TANDEL.EXE", "Tandel.exe", root, "shell32.ShellExecuteA");
    ASSERT_EQ(calls.size(), 1u);
    std::string host;
    for (const wchar_t *c = LAUNCHER_HOST; *c; ++c)
        host += static_cast<char>(*c);
    const std::vector<std::string> arguments = SplitArguments(calls[0].arguments);
    ASSERT_EQ(arguments.size(), 6u);
    EXPECT_EQ(arguments[1], "00000000");
    EXPECT_EQ(arguments[2], TraceText("http://" + host + "/welcome.htm"));
    EXPECT_EQ(arguments[3], "00000000");
    EXPECT_EQ(arguments[4], TraceText(root));
    EXPECT_EQ(IntArgument(arguments[5]), "00000001");
}

}  // namespace
