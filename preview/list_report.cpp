#include "list_report.h"

#include <ostream>

#include "visible_text.h"

namespace {

// A field in a report: shown between brackets so that blanks at its ends
// can be seen.
void AppendShown(std::string &text, const std::string &bytes)
{
    text += '[';
    AppendVisible(text, bytes);
    text += ']';
}

void AppendFoldersText(std::string &text, const EntryPreview &entry)
{
    text += "  folders: ";
    if (!entry.makesFolders || entry.folders.empty()) {
        text += "none to make";
    } else {
        if (entry.rootEntered) {
            text += "from ";
            AppendShown(text, entry.driveRoot);
        } else {
            text += "in the start folder";
        }
        for (const std::string &folder : entry.folders) {
            text += " > ";
            AppendShown(text, folder);
        }
    }
    text += '\n';
}

const char *CopyText(CopyOutcome copy)
{
    switch (copy) {
    case CopyOutcome::Attempted: return "attempted";
    case CopyOutcome::MustFail: return "attempted, and must fail";
    default: return "none";
    }
}

// The members every trap has in JSON, without the braces: a list's trap
// adds its line.
void AppendTrapMembers(std::string &json, ListTrap trap)
{
    json += "\"trap\":";
    AppendJsonString(json, TrapName(trap));
    json += ",\"message\":";
    AppendJsonString(json, TrapMessage(trap));
}

void Write(std::ostream &out, const std::string &piece)
{
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

class TextListReport : public ListReport {
public:
    explicit TextListReport(std::ostream &out) : out_(out) {}

    void Begin(const std::string &) override {}

    void Entry(const EntryPreview &entry) override
    {
        piece_.clear();
        AppendEntryText(piece_, entry);
        Write(out_, piece_);
    }

    void End(const ListTally &tally, const ListEnd &end) override
    {
        std::string text;
        if (end.ctrlZBeforeEnd)
            text += "line " + std::to_string(end.ctrlZLine) + ": ! " +
                    TrapMessage(ListTrap::CtrlZBeforeEnd) + "\n";
        text += "summary: " + std::to_string(tally.entries) + " entries, " +
                std::to_string(tally.copies) + " copies attempted, " +
                std::to_string(tally.flagged) + " entries flagged";
        if (end.ctrlZBeforeEnd)
            text += ", and the list itself";
        text += tally.Flagged(end) ? "; check the lines flagged with !\n" : "; clean\n";
        Write(out_, text);
    }

private:
    std::ostream &out_;
    std::string piece_;  // reused, so that an entry costs no allocation
};

class JsonListReport : public ListReport {
public:
    explicit JsonListReport(std::ostream &out) : out_(out) {}

    void Begin(const std::string &file) override
    {
        std::string json = "{\n  \"file\": ";
        AppendJsonTextForms(json, file);
        json += ",\n  \"entries\": [";
        Write(out_, json);
    }

    void Entry(const EntryPreview &entry) override
    {
        piece_.assign(entries_++ == 0 ? "\n    " : ",\n    ");
        AppendEntryJson(piece_, entry);
        Write(out_, piece_);
    }

    void End(const ListTally &tally, const ListEnd &end) override
    {
        std::string json = entries_ == 0 ? "],\n" : "\n  ],\n";
        json += "  \"listTraps\": [";
        if (end.ctrlZBeforeEnd) {
            json += '{';
            AppendTrapMembers(json, ListTrap::CtrlZBeforeEnd);
            json += ",\"line\":" + std::to_string(end.ctrlZLine) + "}";
        }
        json += "],\n  \"summary\": {\"entries\":" + std::to_string(tally.entries) +
                ",\"copies\":" + std::to_string(tally.copies) +
                ",\"flaggedEntries\":" + std::to_string(tally.flagged) +
                ",\"status\":" + (tally.Flagged(end) ? "1" : "0") + "}\n}\n";
        Write(out_, json);
    }

private:
    std::ostream &out_;
    std::string piece_;
    long long entries_ = 0;
};

}  // namespace

void AppendEntryText(std::string &text, const EntryPreview &entry)
{
    text += "line ";
    text += std::to_string(entry.line);
    text += ": ";
    AppendShown(text, entry.source);
    text += " -> ";
    AppendShown(text, entry.destination);
    text += '\n';
    AppendFoldersText(text, entry);
    text += "  copy: ";
    text += CopyText(entry.copy);
    text += '\n';
    for (ListTrap trap : entry.traps) {
        text += "  ! ";
        text += TrapMessage(trap);
        text += '\n';
    }
}

void AppendEntryJson(std::string &json, const EntryPreview &entry)
{
    json += "{\"line\":";
    json += std::to_string(entry.line);
    json += ",\"source\":";
    AppendJsonTextForms(json, entry.source);
    json += ",\"destination\":";
    AppendJsonTextForms(json, entry.destination);
    json += entry.makesFolders ? ",\"makesFolders\":true" : ",\"makesFolders\":false";
    if (entry.makesFolders) {
        json += ",\"driveRoot\":";
        AppendJsonTextForms(json, entry.driveRoot);
        json += entry.rootEntered ? ",\"foldersIn\":\"drive-root\"" : ",\"foldersIn\":\"start-folder\"";
        json += ",\"folders\":[";
        for (size_t i = 0; i < entry.folders.size(); ++i) {
            if (i > 0)
                json += ',';
            AppendJsonTextForms(json, entry.folders[i]);
        }
        json += ']';
    }
    json += ",\"copy\":\"";
    json += CopyName(entry.copy);
    json += "\",\"traps\":[";
    for (size_t i = 0; i < entry.traps.size(); ++i) {
        if (i > 0)
            json += ',';
        json += '{';
        AppendTrapMembers(json, entry.traps[i]);
        json += '}';
    }
    json += "]}";
}

std::unique_ptr<ListReport> MakeTextListReport(std::ostream &out)
{
    return std::make_unique<TextListReport>(out);
}

std::unique_ptr<ListReport> MakeJsonListReport(std::ostream &out)
{
    return std::make_unique<JsonListReport>(out);
}
