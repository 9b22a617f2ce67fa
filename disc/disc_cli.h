#pragma once

#include <iosfwd>

// kestrin-disc's command line: makes the disc (or shows its plan), writes
// its report to out and its problems and progress to err, and returns the
// exit status: 0 when the image was written (or the plan is sound), 2 when
// anything was refused or unreadable.
int RunDisc(int argc, const char *const *argv, std::ostream &out, std::ostream &err);
