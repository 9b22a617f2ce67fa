#include "tail_preview.h"

#include "command_tail.h"

TailPreview PreviewCommandLine(const std::string &commandLine)
{
    // The rule stops at the first NUL, as the platform's command line does.
    TailPreview preview;
    preview.tail = FindCommandTail(commandLine.c_str());
    if (!preview.tail.empty() && preview.tail[0] == '$') {
        preview.job = TailJob::OpenDocument;
        preview.text = preview.tail.substr(1);
    } else if (!preview.tail.empty() && preview.tail[0] == '&') {
        preview.job = TailJob::InstallCopyList;
        preview.text = preview.tail.substr(1);
    } else {
        preview.job = TailJob::FixHtmExtensions;
        preview.text = preview.tail;
    }
    return preview;
}

const char *JobName(TailJob job)
{
    switch (job) {
    case TailJob::OpenDocument: return "open-document";
    case TailJob::InstallCopyList: return "install-copy-list";
    default: return "fix-htm-extensions";
    }
}
