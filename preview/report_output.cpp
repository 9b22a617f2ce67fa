/*
 * Tracks whether a report's stream still accepts writes, and turns the first failure into one
 * message built from the errno it left.
 */
#include "report_output.h"

#include <cerrno>
#include <cstring>
#include <ostream>

bool ReportOutput::Good()
{
    // Only the first failure's errno is kept; -1 marks a failure that left errno at zero.
    if (!out && writeErrno == 0)
        writeErrno = errno ? errno : -1;
    return static_cast<bool>(out);
}

bool ReportOutput::Finish()
{
    out.flush();
    return Good();
}

void TellCannotWrite(const char *tool, const ReportOutput &output, std::ostream &err)
{
    err << tool << ": cannot write the report to standard output: "
        << (output.writeErrno > 0 ? std::strerror(output.writeErrno) : "the output is closed") << "\n";
}
