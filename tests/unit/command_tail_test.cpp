#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "../cases/command_lines.h"
#include "command_tail.h"

namespace {

// The tail is a view into the command line that runs to its NUL, so the right
// text at the wrong place (a copy) fails too.
void ExpectTail(const CommandLineCase &c)
{
    const char *line = c.commandLine;
    const char *tail = FindCommandTail(line);
    ASSERT_GE(tail, line) << "line: " << testing::PrintToString(line);
    ASSERT_LE(tail, line + std::strlen(line)) << "line: " << testing::PrintToString(line);
    EXPECT_EQ(std::string(tail), c.tail) << "line: " << testing::PrintToString(line);
}

TEST(FindCommandTail, WorkedExamples)
{
    for (const CommandLineCase &c : kCommandLineCases)
        ExpectTail(c);
}

TEST(FindCommandTail, Edges)
{
    for (const CommandLineCase &c : kCommandLineEdgeCases)
        ExpectTail(c);
}

}  // namespace
