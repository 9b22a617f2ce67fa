/*
 * Renders entry previews and list tallies as text or JSON by writing straight into a char buffer
 * through Put helpers, each returning the position just after what it wrote. Before writing, every
 * renderer computes an upper bound on its output (MostEntryTextSize, MostEntryJsonSize, or a fixed
 * number), and room for that bound is made first, so the Put calls never check for room
 * themselves. TextListReport and JsonListReport share EntryBuffer, which gathers entries and
 * writes them in large pieces. Each End flushes what is gathered before writing the tally, so
 * output keeps the order of the calls. The Append functions render into a string through
 * AppendThrough with the same bounds.
 */
#include "list_report.h"

#include <cstring>
#include <ostream>
#include <vector>

#include "visible_text.h"

// The singular is chosen only for exactly one: 0 gives "0 entries", 1 gives "1 entry", 2 gives "2
// entries".
std::string Counted(long long count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

namespace {

// A field in a report: shown between brackets so that blanks at its ends
// can be seen.
char *PutShown(char *at, const std::string &bytes)
{
    *at++ = '[';
    at = PutVisible(at, bytes);
    *at++ = ']';
    return at;
}

char *PutFoldersText(char *at, const EntryPreview &entry)
{
    at = PutPlain(at, "  folders: ");
    // An entry whose folder step runs but has no folders prints the same as one whose folder step
    // does not run.
    if (!entry.makesFolders || entry.folders.empty())
        return PutPlain(at, "none to make\n");
    // rootEntered picks where the chain starts, so folders a then b read "from [ROOT] > [a] > [b]"
    // or "in the start folder > [a] > [b]".
    if (entry.rootEntered) {
        at = PutPlain(at, "from ");
        at = PutShown(at, entry.driveRoot);
    } else {
        at = PutPlain(at, "in the start folder");
    }
    for (const std::string &folder : entry.folders) {
        at = PutPlain(at, " > ");
        at = PutShown(at, folder);
    }
    *at++ = '\n';
    return at;
}

const char *CopyText(CopyOutcome copy)
{
    // The text differs from CopyName only for MustFail, which reads "attempted, and must fail"
    // here and "must-fail" in JSON; None falls to the default.
    switch (copy) {
    case CopyOutcome::Attempted: return "attempted";
    case CopyOutcome::MustFail: return "attempted, and must fail";
    default: return "none";
    }
}

char *PutText(char *at, const char *text)
{
    return PutPlain(at, text, std::strlen(text));
}

// Room for what the renderers write of an entry besides its texts.
const size_t kEntryFrame = 256;

// Each trap is bounded by its name and its message, widened by kMostCharsPerByte, plus 32 for the
// markup around them. The name is counted although the text report writes only the message, so one
// bound serves both renderers.
size_t MostTrapsSize(const EntryPreview &entry)
{
    size_t most = 0;
    for (ListTrap trap : entry.traps)
        most += (std::strlen(TrapName(trap)) + std::strlen(TrapMessage(trap))) * kMostCharsPerByte + 32;
    return most;
}

// A worst case: every byte of each field may become kMostCharsPerByte characters, each folder adds
// 8 for " > " and its brackets, and kEntryFrame covers the fixed labels and the line number. For
// example, a 10-byte source and a 10-byte destination with no root, folders or traps need 256 + 20
// * kMostCharsPerByte.
size_t MostEntryTextSize(const EntryPreview &entry)
{
    size_t most = kEntryFrame + MostTrapsSize(entry) +
                  (entry.source.size() + entry.destination.size() + entry.driveRoot.size()) * kMostCharsPerByte;
    for (const std::string &folder : entry.folders)
        most += folder.size() * kMostCharsPerByte + 8;
    return most;
}

// Each field is written in both JSON text forms, so MostJsonTextFormsSize bounds it; each folder
// adds 1 for the comma before it.
size_t MostEntryJsonSize(const EntryPreview &entry)
{
    size_t most = kEntryFrame + MostTrapsSize(entry) + MostJsonTextFormsSize(entry.source.size()) +
                  MostJsonTextFormsSize(entry.destination.size()) +
                  MostJsonTextFormsSize(entry.driveRoot.size());
    for (const std::string &folder : entry.folders)
        most += MostJsonTextFormsSize(folder.size()) + 1;
    return most;
}

// The members every trap has in JSON, without the braces: a list's trap
// adds its line.
char *PutTrapMembers(char *at, ListTrap trap)
{
    at = PutPlain(at, "\"trap\":");
    at = PutJsonString(at, TrapName(trap));
    at = PutPlain(at, ",\"message\":");
    return PutJsonString(at, TrapMessage(trap));
}

// Lays out a header line "line N: [source] -> [destination]", then the folders line, the copy line
// and one "  ! message" line per trap. Only the JSON carries a trap's short name.
char *PutEntryText(char *at, const EntryPreview &entry)
{
    at = PutPlain(at, "line ");
    at = PutNumber(at, entry.line);
    at = PutPlain(at, ": ");
    at = PutShown(at, entry.source);
    at = PutPlain(at, " -> ");
    at = PutShown(at, entry.destination);
    *at++ = '\n';
    at = PutFoldersText(at, entry);
    at = PutPlain(at, "  copy: ");
    at = PutText(at, CopyText(entry.copy));
    *at++ = '\n';
    for (ListTrap trap : entry.traps) {
        at = PutPlain(at, "  ! ");
        at = PutText(at, TrapMessage(trap));
        *at++ = '\n';
    }
    return at;
}

// driveRoot, foldersIn and folders appear only when makesFolders is true, so a reader must treat
// them as optional. Unlike the text form, an empty folder list still prints here, as "folders":[].
char *PutEntryJson(char *at, const EntryPreview &entry)
{
    at = PutPlain(at, "{\"line\":");
    at = PutNumber(at, entry.line);
    at = PutPlain(at, ",\"source\":");
    at = PutJsonTextForms(at, entry.source);
    at = PutPlain(at, ",\"destination\":");
    at = PutJsonTextForms(at, entry.destination);
    if (entry.makesFolders) {
        at = PutPlain(at, ",\"makesFolders\":true,\"driveRoot\":");
        at = PutJsonTextForms(at, entry.driveRoot);
        at = entry.rootEntered ? PutPlain(at, ",\"foldersIn\":\"drive-root\"")
                               : PutPlain(at, ",\"foldersIn\":\"start-folder\"");
        at = PutPlain(at, ",\"folders\":[");
        for (size_t i = 0; i < entry.folders.size(); ++i) {
            if (i > 0)
                *at++ = ',';
            at = PutJsonTextForms(at, entry.folders[i]);
        }
        *at++ = ']';
    } else {
        at = PutPlain(at, ",\"makesFolders\":false");
    }
    // The copy name goes between quotes unescaped, which works because CopyName returns one of
    // three fixed words.
    at = PutPlain(at, ",\"copy\":\"");
    at = PutText(at, CopyName(entry.copy));
    at = PutPlain(at, "\",\"traps\":[");
    for (size_t i = 0; i < entry.traps.size(); ++i) {
        if (i > 0)
            *at++ = ',';
        *at++ = '{';
        at = PutTrapMembers(at, entry.traps[i]);
        *at++ = '}';
    }
    return PutPlain(at, "]}");
}

void Write(std::ostream &out, const std::string &piece)
{
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

// Renders entries one after the other into one buffer, and writes it to the
// stream only when the next entry might not fit: a few large writes, which
// the C library passes straight on, instead of a small one for each entry.
class EntryBuffer {
public:
    explicit EntryBuffer(std::ostream &out) : out_(out), buffer_(kChunk) {}

    // most must bound what put writes. When the free tail is smaller, the gathered bytes are
    // written out first. The buffer grows only for an entry larger than the whole buffer, and then
    // keeps that size. For example, with 256 KiB (262144 bytes) and 250000 used, a bound of 20000
    // does not fit in the 12144 left, so the buffer is flushed and the entry is written at its
    // start.
    template <typename Put>
    void Add(size_t most, Put put)
    {
        if (buffer_.size() - used_ < most) {
            Flush();
            if (buffer_.size() < most)
                buffer_.resize(most);
        }
        // put returns the position after its last byte, and used_ is recomputed from it.
        used_ = static_cast<size_t>(put(buffer_.data() + used_) - buffer_.data());
    }

    void Flush()
    {
        // This writes even when nothing is gathered. A failure shows only in the stream's state,
        // which the caller checks.
        out_.write(buffer_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }

private:
    // The size the buffer starts at, and so the usual size of each write.
    static const size_t kChunk = 256 * 1024;
    std::ostream &out_;
    std::vector<char> buffer_;
    size_t used_ = 0;
};

class TextListReport : public ListReport {
public:
    explicit TextListReport(std::ostream &out) : out_(out), buffer_(out) {}

    // The text report has no heading, so it starts with the first entry.
    void Begin(const std::string &) override {}

    void Entry(const EntryPreview &entry) override
    {
        buffer_.Add(MostEntryTextSize(entry), [&](char *at) { return PutEntryText(at, entry); });
    }

    void Flush() override { buffer_.Flush(); }

    void End(const ListTally &tally, const ListEnd &end) override
    {
        // The gathered entries must go out before the tally, which is written straight to out_;
        // otherwise the tally would land ahead of them.
        buffer_.Flush();
        std::string text;
        AppendListTallyText(text, tally, end);
        // The ending goes on the summary's own line, which AppendListTallyText leaves without a
        // newline.
        text += tally.Flagged(end) ? "; check the lines flagged with !\n" : "; clean\n";
        Write(out_, text);
    }

private:
    std::ostream &out_;
    EntryBuffer buffer_;
};

class JsonListReport : public ListReport {
public:
    explicit JsonListReport(std::ostream &out) : out_(out), buffer_(out) {}

    // The JSON is valid only if Begin opens the object and the entries array, Entry adds the
    // elements, and End closes the array and adds the tally, in that order.
    void Begin(const std::string &file) override
    {
        std::string json = "{\n  \"file\": ";
        AppendJsonTextForms(json, file);
        json += ",\n  \"entries\": [";
        Write(out_, json);
    }

    void Entry(const EntryPreview &entry) override
    {
        // The first entry opens with a newline only and later ones with a comma first; the +8 on
        // the bound covers these separators.
        const bool first = entries_++ == 0;
        buffer_.Add(MostEntryJsonSize(entry) + 8, [&](char *at) {
            at = first ? PutPlain(at, "\n    ") : PutPlain(at, ",\n    ");
            return PutEntryJson(at, entry);
        });
    }

    void Flush() override { buffer_.Flush(); }

    void End(const ListTally &tally, const ListEnd &end) override
    {
        buffer_.Flush();
        // With no entries the array closes right after "[", as "[]"; otherwise it closes on its
        // own line.
        std::string json = entries_ == 0 ? "],\n  " : "\n  ],\n  ";
        AppendListTallyJson(json, tally, end, ",\n  ");
        json += "\n}\n";
        Write(out_, json);
    }

private:
    std::ostream &out_;
    EntryBuffer buffer_;
    // Entries handed in so far; used only to choose the separator and how the array closes.
    long long entries_ = 0;
};

}  // namespace

// The Ctrl-Z trap belongs to no entry, so it is told with its own line number before the summary.
// Since flagged counts entries only, it is added as ", and the list itself".
void AppendListTallyText(std::string &text, const ListTally &tally, const ListEnd &end)
{
    if (end.ctrlZBeforeEnd)
        text += "line " + std::to_string(end.ctrlZLine) + ": ! " + TrapMessage(ListTrap::CtrlZBeforeEnd) + "\n";
    text += "summary: " + Counted(tally.entries, "entry", "entries") + ", " +
            Counted(tally.copies, "copy", "copies") + " attempted, " + Counted(tally.flagged, "entry", "entries") +
            " flagged";
    if (end.ctrlZBeforeEnd)
        text += ", and the list itself";
}

void AppendListTallyJson(std::string &json, const ListTally &tally, const ListEnd &end, const char *between)
{
    json += "\"listTraps\": [";
    if (end.ctrlZBeforeEnd) {
        // 2048 bounds this one trap object: its name, message, line number and punctuation.
        AppendThrough(json, 2048, [&](char *at) {
            *at++ = '{';
            at = PutTrapMembers(at, ListTrap::CtrlZBeforeEnd);
            at = PutPlain(at, ",\"line\":");
            at = PutNumber(at, end.ctrlZLine);
            *at++ = '}';
            return at;
        });
    }
    json += "]";
    json += between;
    // status is 1 exactly when Flagged holds, the same test that makes the list command exit with
    // 1.
    json += "\"summary\": {\"entries\":" + std::to_string(tally.entries) +
            ",\"copies\":" + std::to_string(tally.copies) + ",\"flaggedEntries\":" +
            std::to_string(tally.flagged) + ",\"status\":" + (tally.Flagged(end) ? "1" : "0") + "}";
}

void AppendEntryText(std::string &text, const EntryPreview &entry)
{
    AppendThrough(text, MostEntryTextSize(entry), [&](char *at) { return PutEntryText(at, entry); });
}

// No separator or newline is added, so a caller that joins several entries supplies its own.
void AppendEntryJson(std::string &json, const EntryPreview &entry)
{
    AppendThrough(json, MostEntryJsonSize(entry), [&](char *at) { return PutEntryJson(at, entry); });
}

std::unique_ptr<ListReport> MakeTextListReport(std::ostream &out)
{
    return std::make_unique<TextListReport>(out);
}

std::unique_ptr<ListReport> MakeJsonListReport(std::ostream &out)
{
    return std::make_unique<JsonListReport>(out);
}
