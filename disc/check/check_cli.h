#pragma once

#include <iosfwd>

// kestrin-disc check IMAGE [--install-tree DIR] [--json] [--code-page N]
// [--list PATH]...: argv[1] is "check". Returns 0 when nothing is flagged,
// 1 when anything is, 2 when the image cannot be read (one line on err) or
// the command line or the install tree fails.
int RunCheck(int argc, const char *const *argv, std::ostream &out, std::ostream &err);
