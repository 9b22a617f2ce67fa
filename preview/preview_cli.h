#pragma once

#include <iosfwd>

// kestrin-preview's command line: runs one command, writes its report to
// out and its errors to err, and returns the exit status.
int RunPreview(int argc, const char *const *argv, std::ostream &out, std::ostream &err);
