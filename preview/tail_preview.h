#pragma once

// Which job a command line selects, and the exact text that job receives,
// by Kestrin's own rules (command_tail.h).

#include <string>

#include "command_tail.h"

using TailJob = CommandJob;

struct TailPreview {
    std::string commandLine;
    std::string tail;  // the command tail
    TailJob job = FixHtmExtensionsJob;  // what an empty tail chooses
    std::string text;  // what the job receives
};

TailPreview PreviewCommandLine(const std::string &commandLine);

// "open-document", "install-copy-list", "fix-htm-extensions".
const char *JobName(TailJob job);

// The reports of a tail: as text, with notes on what is easily missed, and
// as one JSON object.
void AppendTailText(std::string &text, const TailPreview &preview);
void AppendTailJson(std::string &json, const TailPreview &preview);
