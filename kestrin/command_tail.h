#pragma once

// The command tail: the command line after the program name (bare or in
// double quotes), the name's closing quote and the blanks and TABs after it.
// Pure byte logic with no platform headers, so it also builds natively.

// Returns the position in commandLine at which the command tail begins.
// Only reads; the result lies between commandLine and its terminating NUL.
const char *FindCommandTail(const char *commandLine);
