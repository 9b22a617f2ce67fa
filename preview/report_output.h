#pragma once

// Where a tool's report goes: the renderers write each piece as soon as it
// is known, and a write that fails stops the run, told in one message that
// every command of every tool shares.

#include <iosfwd>

struct ReportOutput {
    std::ostream &out;
    int writeErrno = 0;  // the first failed write's errno, -1 when it gave none

    // Whether every write so far reached the output.
    bool Good();
    // Flushes; true when everything reached the output.
    bool Finish();
};

// "TOOL: cannot write the report to standard output: WHY".
void TellCannotWrite(const char *tool, const ReportOutput &output, std::ostream &err);
