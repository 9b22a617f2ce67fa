#pragma once

// The reports of a copy list: one text renderer and one JSON renderer over
// the model of list_preview.h. Any caller that holds entries (the preview's
// command line, the disc kit) can render them, one at a time or as a whole
// report written as it goes.

#include <iosfwd>
#include <memory>
#include <string>

#include "list_preview.h"

// "1 entry", "2 entries": a count with its noun in the number it needs.
std::string Counted(long long count, const char *one, const char *many);

// One entry as text: its line and fields, the folders made, the copy, and a
// line for each trap, marked with "!".
void AppendEntryText(std::string &text, const EntryPreview &entry);

// One entry as one JSON object on one line.
void AppendEntryJson(std::string &json, const EntryPreview &entry);

// How a list ends, the same in every report of a list. As text: the line
// of a Ctrl-Z that hides the rest, then "summary: 2 entries, 1 copy
// attempted, 1 entry flagged", with ", and the list itself" for the Ctrl-Z.
void AppendListTallyText(std::string &text, const ListTally &tally, const ListEnd &end);

// As JSON: the members "listTraps" (the list's own traps, each with its
// line) and "summary" ({"entries","copies","flaggedEntries","status"}),
// with between written between them.
void AppendListTallyJson(std::string &json, const ListTally &tally, const ListEnd &end, const char *between);

// A whole report, written to its stream piece by piece: Begin once, Entry
// for each entry as soon as it is known, End once after the last. Entries
// are gathered into writes of about 256 KiB, so a report of any length takes
// memory that does not grow; Flush writes what is gathered, for a report cut
// short.
class ListReport {
public:
    virtual ~ListReport() = default;
    virtual void Begin(const std::string &file) = 0;
    virtual void Entry(const EntryPreview &entry) = 0;
    virtual void Flush() = 0;
    virtual void End(const ListTally &tally, const ListEnd &end) = 0;
};

std::unique_ptr<ListReport> MakeTextListReport(std::ostream &out);
std::unique_ptr<ListReport> MakeJsonListReport(std::ostream &out);
