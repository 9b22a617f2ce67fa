#pragma once

// Which job a command line selects, and the exact text that job receives.

#include <string>

enum class TailJob { OpenDocument, InstallCopyList, FixHtmExtensions };

struct TailPreview {
    std::string tail;  // the command tail
    TailJob job;
    std::string text;  // what the job receives
};

TailPreview PreviewCommandLine(const std::string &commandLine);

// "open-document", "install-copy-list", "fix-htm-extensions".
const char *JobName(TailJob job);
