// The Windows builds of kestrin-preview read a list exactly as the Linux
// build does: the harness runs the Linux build on a list with every kind of
// byte and trap, and keeps its output and exit status beside the list.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "wine_test_support.h"

namespace {

// The console streams of the Windows build may end lines with CR LF; the
// JSON itself holds no raw CR, since every CR in a text is escaped.
std::string WithoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

TEST(PreviewBuilds, JsonListAgreesWithTheLinuxBuild)
{
    const std::string fixture = CurrentFolder().substr(0, 2) + "\\fixtures\\preview";
    std::optional<std::string> expected = ReadBytes(fixture + "\\expected.json");
    std::optional<std::string> expectedStatus = ReadBytes(fixture + "\\expected-status.txt");
    ASSERT_TRUE(expected && expectedStatus)
        << "the harness must run the Linux kestrin-preview into " << fixture;

    const std::string output = MakeTestRoot("preview-builds") + "\\actual.json";
    ProgramRun run = RunProgramWithOutput(ProgramFolder() + "\\kestrin-preview.exe",
                                          "kestrin-preview --json list sample.lst", fixture, output);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(std::to_string(run.exitCode) + "\n", *expectedStatus);
    ASSERT_FALSE(expected->empty()) << "the Linux build printed nothing";
    EXPECT_EQ(WithoutCarriageReturns(ReadBytes(output).value_or("")), *expected);
}

}  // namespace
