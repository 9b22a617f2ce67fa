// WinMain runs exactly one job and hands it the right text: a view into the
// tail, never a copy. The jobs here only record how they were called.

#include <windows.h>

#include <gtest/gtest.h>

#include "cases/command_lines.h"
#include "command_tail.h"
#include "jobs.h"

namespace {

int callCount;
Job calledJob;
const char *calledText;

void RecordCall(Job job, const char *text)
{
    ++callCount;
    calledJob = job;
    calledText = text;
}

void ExpectDispatch(const CommandLineCase &c)
{
    SCOPED_TRACE(testing::PrintToString(c.commandLine));
    const char *tail = FindCommandTail(c.commandLine);
    callCount = 0;

    int result = WinMain(GetModuleHandleA(NULL), 0, const_cast<char *>(tail), SW_SHOWDEFAULT);

    EXPECT_EQ(result, 0);
    ASSERT_EQ(callCount, 1);
    EXPECT_EQ(calledJob, c.job);
    const char *expected = c.job == Job::FixHtmExtensions ? tail : tail + 1;
    EXPECT_EQ(calledText, expected);
    EXPECT_STREQ(calledText, c.jobText);
}

TEST(WinMain, WorkedExamplesReachTheirJob)
{
    for (const CommandLineCase &c : kCommandLineCases)
        ExpectDispatch(c);
}

TEST(WinMain, EdgesReachTheirJob)
{
    for (const CommandLineCase &c : kCommandLineEdgeCases)
        ExpectDispatch(c);
}

// The instance handle and the show command are not read.
TEST(WinMain, IgnoresInstanceAndShowCommand)
{
    char tail[] = "&list.txt";
    for (int show : {SW_HIDE, SW_SHOWDEFAULT, 12345}) {
        callCount = 0;
        EXPECT_EQ(WinMain(NULL, reinterpret_cast<HINSTANCE>(1), tail, show), 0);
        EXPECT_EQ(callCount, 1);
        EXPECT_EQ(calledJob, Job::InstallCopyList);
        EXPECT_EQ(calledText, tail + 1);
    }
}

}  // namespace

void OpenDocument(const char *document)
{
    RecordCall(Job::OpenDocument, document);
}

void InstallCopyList(const char *listPath)
{
    RecordCall(Job::InstallCopyList, listPath);
}

void FixHtmExtensions(const char *folderPath)
{
    RecordCall(Job::FixHtmExtensions, folderPath);
}
