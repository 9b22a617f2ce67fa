#pragma once

// The command tail: the command line after the program name (bare or in
// double quotes), the name's closing quote and the blanks and TABs after it.
// Pure byte logic with no platform headers, so it also builds natively.

// Returns the position in commandLine at which the command tail begins.
// Only reads; the result lies between commandLine and its terminating NUL.
const char *FindCommandTail(const char *commandLine);

// The three jobs, chosen by the tail's first byte: "$" opens a document, "&"
// installs a copy list, anything else (an empty tail too) is a folder command.
enum CommandJob { OpenDocumentJob, InstallCopyListJob, FixHtmExtensionsJob };

// The job commandTail selects; *jobText is set to the text that job receives,
// inside commandTail: the rest after "$" or "&", or the whole tail.
CommandJob ChooseJob(const char *commandTail, const char **jobText);
