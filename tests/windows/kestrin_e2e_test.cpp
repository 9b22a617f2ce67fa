// Kestrin.exe itself, started with exact command lines under Wine, its "$"
// requests answered by real shell associations that start the recorder.

#include <windows.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "cases/command_lines.h"
#include "wine_test_support.h"

namespace {

// A URL scheme hands its handler the item text untouched (blanks, TABs and
// quotes included); a file type lets the shell resolve a relative name.
const char kScheme[] = "kestrin-test";
const char kDocumentType[] = ".kestrin-doc";

class Kestrin : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string recorder = "\"" + TestFolder() + "\\test-recorder.exe\"";
        std::string scheme = kScheme;
        SetClassesValue(scheme, "URL:Kestrin test");
        SetClassesValue(scheme, "", "URL Protocol");
        SetClassesValue(scheme + "\\shell\\open\\command", recorder + " %1");
        SetClassesValue(kDocumentType, "KestrinTest.Document");
        SetClassesValue("KestrinTest.Document\\shell\\open\\command", recorder + " \"%1\"");
    }

    void SetUp() override
    {
        // Kestrin starts in a folder other than this test's, so that
        // inheriting it is seen.
        MakeFolders(start);
        ExpectRecordsIn(records);
    }

    ProgramRun Run(const std::string &commandLine)
    {
        return RunProgram(kestrin, commandLine, start);
    }

    // The recorder as a shell association starts it, item appended.
    std::string RecorderStartedWith(const std::string &item)
    {
        return "\"" + TestFolder() + "\\test-recorder.exe\" " + item;
    }

    // On the second drive: an empty tail walks the whole current drive, and
    // there it reaches nothing of the other tests.
    const std::string kestrin = ProgramFolder() + "\\Kestrin.exe";
    const std::string work = SecondDrive() + "\\e2e";
    const std::string start = work + "\\start";
    const std::string records = work + "\\records";
};

void ExpectEndsWithCodeZero(const ProgramRun &run)
{
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.ended) << "did not end within the time allowed";
    EXPECT_EQ(run.exitCode, 0u);
}

// Whatever the tail, the job chosen and its outcome, the exit code is 0.
TEST_F(Kestrin, EveryCommandLineEndsWithCodeZero)
{
    auto runAll = [this](const auto &cases) {
        for (const CommandLineCase &c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.commandLine));
            ExpectEndsWithCodeZero(Run(c.commandLine));
        }
    };
    runAll(kCommandLineCases);
    runAll(kCommandLineEdgeCases);
}

// The "$" job hands the shell the document text exactly as it stands in the
// tail, as one item, in whatever form the program name was written.
TEST_F(Kestrin, OpenDocumentPassesTheTextWhole)
{
    struct {
        const char *commandLine;
        const char *item;
    } cases[] = {
        {"tool.exe $kestrin-test:plain", "kestrin-test:plain"},
        {"\"C:\\Program Files\\tool.exe\"$kestrin-test:a b  c", "kestrin-test:a b  c"},
        {"tool.exe\t$kestrin-test:\"q\" x\"y  ", "kestrin-test:\"q\" x\"y  "},
        {"  tool.exe  $kestrin-test:a\ttab\t", "kestrin-test:a\ttab\t"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.commandLine));
        ExpectRecordsIn(records);
        ExpectEndsWithCodeZero(Run(c.commandLine));
        std::vector<Record> r = RecordsOnceHandlersEnd(records);
        ASSERT_EQ(r.size(), 1u) << "the handler was not started once";
        // Wine 10's shell drops an item's trailing blanks before it starts
        // the handler, Wine 8's keeps them: the handler must see the item
        // whole up to them. The exact text Kestrin hands to the shell, blanks
        // and all, is checked in the relay trace (OpenDocumentMakesExactlyOneShellCall).
        const std::string whole = RecorderStartedWith(c.item);
        const std::string kept = whole.substr(0, whole.find_last_not_of(' ') + 1);
        EXPECT_TRUE(r[0].commandLine == whole || r[0].commandLine == kept)
            << "the handler was started with " << testing::PrintToString(r[0].commandLine);
        EXPECT_EQ(r[0].currentFolder, start);
        EXPECT_EQ(r[0].showCommand, SW_SHOW);
    }
}

// A document is opened with its type's default action; a relative name
// resolves against the folder Kestrin was started in.
TEST_F(Kestrin, OpenDocumentResolvesAgainstTheStartFolder)
{
    MakeFolders(start + "\\my docs");
    const std::string document = start + "\\my docs\\read me.kestrin-doc";
    WriteBytes(document, "");

    for (const std::string &named : {document, std::string("my docs\\read me.kestrin-doc")}) {
        SCOPED_TRACE(named);
        ExpectRecordsIn(records);
        ExpectEndsWithCodeZero(Run("tool.exe $" + named));
        std::vector<Record> r = RecordsOnceHandlersEnd(records);
        ASSERT_EQ(r.size(), 1u) << "the handler was not started once";
        EXPECT_EQ(r[0].commandLine, RecorderStartedWith("\"" + document + "\""));
        EXPECT_EQ(r[0].currentFolder, start);
        EXPECT_EQ(r[0].showCommand, SW_SHOW);
    }
}

// The exact call: no owner window, no verb, the document text as the file,
// no parameters, ".\" as the folder, show command 5. Seen in Wine's trace of
// the calls into shell32.
TEST_F(Kestrin, OpenDocumentMakesExactlyOneShellCall)
{
    for (const std::string &text : {std::string("kestrin-test:plain"),
                                    std::string("kestrin-test:\"q\" x\"y\t "), std::string("")}) {
        SCOPED_TRACE(text);
        std::vector<RelayCall> calls =
            RunProgramWithRelay(kestrin, "tool.exe $" + text, start, "shell32.ShellExecuteA");
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const RelayCall &c) { return c.function != "ShellExecuteA"; }),
                    calls.end());
        ASSERT_EQ(calls.size(), 1u);
        std::vector<std::string> arguments = SplitArguments(calls[0].arguments);
        ASSERT_EQ(arguments.size(), 6u);
        arguments[5] = IntArgument(arguments[5]);
        EXPECT_EQ(arguments, (std::vector<std::string>{"00000000", "00000000", TraceText(text), "00000000",
                                                       TraceText(".\\"), "00000005"}));
    }
}

}  // namespace
