#pragma once

#include <iosfwd>

// kestrin-disc try IMAGE [--json]: argv[1] is "try". Runs the disc's menu
// under Wine and compares what its install left with check's simulation.
// Returns 0 when they agree, 1 when they differ, 2 when it cannot run.
int RunTry(int argc, const char *const *argv, std::ostream &out, std::ostream &err);
