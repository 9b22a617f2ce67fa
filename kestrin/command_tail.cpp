#include "command_tail.h"

static bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

const char *FindCommandTail(const char *commandLine)
{
    const char *p = commandLine;
    while (IsBlankOrTab(*p))
        ++p;

    // A quoted name ends at its closing quote, a bare one at a blank. A TAB
    // ends either, even inside the quotes; NUL ends everything.
    char nameEnd = ' ';
    if (*p == '"') {
        nameEnd = '"';
        ++p;
    }
    while (*p != '\0' && *p != nameEnd && *p != '\t')
        ++p;

    // Only a quoted name can stop at a quote: step past its closing quote.
    if (*p == '"')
        ++p;

    while (IsBlankOrTab(*p))
        ++p;
    return p;
}

CommandJob ChooseJob(const char *commandTail, const char **jobText)
{
    const CommandJob job = commandTail[0] == '$'   ? OpenDocumentJob
                           : commandTail[0] == '&' ? InstallCopyListJob
                                                   : FixHtmExtensionsJob;
    // The "$" or "&" is no part of the text its job receives.
    *jobText = commandTail + (job != FixHtmExtensionsJob);
    return job;
}
