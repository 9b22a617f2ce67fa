/*
 * Shows which job a command line selects and what text that job receives, as text lines or as a
 * JSON object. PreviewCommandLine finds the tail with FindCommandTail and the job and text with
 * ChooseJob, and keeps the results. The renderers only format that result; the text form adds
 * notes for cases a reader could miss.
 */
#include "tail_preview.h"

#include "visible_text.h"

TailPreview PreviewCommandLine(const std::string &commandLine)
{
    // The rule stops at the first NUL, as the platform's command line does.
    TailPreview preview;
    preview.commandLine = commandLine;
    const char *tail = FindCommandTail(commandLine.c_str());
    const char *text;
    preview.job = ChooseJob(tail, &text);
    preview.tail = tail;
    preview.text = text;
    return preview;
}

const char *JobName(TailJob job)
{
    switch (job) {
    case OpenDocumentJob: return "open-document";
    case InstallCopyListJob: return "install-copy-list";
    // Any job other than the two named ones falls to fix-htm-extensions, the same default that
    // JobText uses.
    default: return "fix-htm-extensions";
    }
}

namespace {

const char *JobText(TailJob job)
{
    switch (job) {
    case OpenDocumentJob: return "\"$\": open the text with the shell's default action, as one item";
    case InstallCopyListJob: return "\"&\": install from the copy list that the text names, then delete it";
    default:
        return "folder command: append \"L\" to every .htm file below the folder that the text names";
    }
}

void AppendShown(std::string &text, const std::string &bytes)
{
    text += '[';
    AppendVisible(text, bytes);
    text += "]\n";
}

// One member of the JSON object, a text in both forms, laid out as
// nlohmann::json's dump(2) lays it out.
void AppendTextMember(std::string &json, const char *name, const std::string &bytes)
{
    json += "  \"";
    json += name;
    json += "\": {\n    \"visible\": ";
    AppendJsonVisible(json, bytes);
    json += ",\n    \"latin1\": ";
    AppendJsonString(json, bytes);
    json += "\n  }";
}

}  // namespace

void AppendTailText(std::string &text, const TailPreview &preview)
{
    text += "command tail: ";
    AppendShown(text, preview.tail);
    text += "job:          ";
    text += JobText(preview.job);
    text += "\ntext:         ";
    AppendShown(text, preview.text);
    // The notes flag what the bracketed text alone may hide: an empty folder text, a trailing
    // blank or TAB, and double quotes kept as part of the text.
    if (preview.job == FixHtmExtensionsJob && preview.text.empty())
        text += "note: an empty folder walks the whole current drive\n";
    if (!preview.text.empty() && (preview.text.back() == ' ' || preview.text.back() == '\t'))
        text += "note: the text ends with a blank or TAB, which is part of it\n";
    if (preview.text.find('"') != std::string::npos)
        text += "note: double quotes are part of the text; nothing is unquoted\n";
}

// Each text is written in two forms, "visible" and "latin1", while the job appears only as its
// short name.
void AppendTailJson(std::string &json, const TailPreview &preview)
{
    json += "{\n";
    AppendTextMember(json, "commandLine", preview.commandLine);
    json += ",\n";
    AppendTextMember(json, "tail", preview.tail);
    json += ",\n  \"job\": ";
    AppendJsonString(json, JobName(preview.job));
    json += ",\n";
    AppendTextMember(json, "text", preview.text);
    json += "\n}\n";
}
