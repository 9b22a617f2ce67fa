/*
 * Renders walk items as text lines or as one JSON object, writing each item to the stream as soon
 * as it is handed over rather than holding the whole walk. WalkTally keeps the counts that the
 * closing summary shows. Both reports expect Begin, then any number of Item calls, then one End.
 * The JSON report needs the folder from Begin before its first Item, because it writes its opening
 * only then or at End.
 */
#include "walk_report.h"

#include <ostream>

#include "visible_text.h"

void WalkTally::Count(const WalkItem &item)
{
    // A bool adds as 0 or 1, so each item raises at most one count; not-entered, not-followed and
    // unlistable items are counted in none.
    renames += item.step == WalkStep::Rename;
    refused += item.step == WalkStep::Refused;
    tooLong += item.step == WalkStep::TooLong;
}

namespace {

// How the text report shows a step: a label, the new name or not, a note.
struct StepText {
    const char *label;
    bool showsNewName;
    const char *note;
};

StepText TextOf(const WalkItem &item)
{
    switch (item.step) {
    // Each label is padded to thirteen columns so that the paths after it line up.
    case WalkStep::Rename: return {"rename       ", true, ""};
    case WalkStep::Refused: return {"refused      ", true, " (that name exists, compared without case)"};
    case WalkStep::NotEntered: return {"not entered  ", false, " (its name begins with a dot)"};
    case WalkStep::NotFollowed: return {"not followed ", false, " (a link)"};
    case WalkStep::Unlistable: return {"not listed   ", false, " (cannot be read)"};
    default:
        // A TooLong item without a new name is a folder whose path would not fit. One with a new
        // name is a file whose renamed path would not fit.
        if (item.newName.empty())
            return {"not listed   ", false, " (its path would not fit in Kestrin's 512 bytes)"};
        return {"not renamed  ", true, " (the new path would not fit in Kestrin's 512 bytes)"};
    }
}

void AppendItemText(std::string &text, const WalkItem &item)
{
    const StepText shown = TextOf(item);
    text += shown.label;
    if (item.path.empty())
        text += "the folder itself";  // only the walked folder has no path of its own
    else
        AppendVisible(text, item.path);
    if (shown.showsNewName) {
        text += " -> ";
        AppendVisible(text, item.newName);
    }
    text += shown.note;
    text += '\n';
}

void AppendItemJson(std::string &json, const WalkItem &item)
{
    json += "{\"step\":";
    AppendJsonString(json, StepName(item.step));
    json += ",\"path\":";
    // The path is always given in both forms. The walked folder itself appears here with an empty
    // path.
    AppendJsonTextForms(json, item.path);
    if (!item.newName.empty()) {
        json += ",\"newName\":";
        AppendJsonTextForms(json, item.newName);
    }
    json += '}';
}

void Write(std::ostream &out, const std::string &piece)
{
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

class TextWalkReport : public WalkReport {
public:
    explicit TextWalkReport(std::ostream &out) : out_(out) {}

    void Begin(const std::string &) override {}

    void Item(const WalkItem &item) override
    {
        // One buffer is reused for every item, and each item reaches the stream in a single write.
        piece_.clear();
        AppendItemText(piece_, item);
        Write(out_, piece_);
    }

    void End(const WalkTally &tally) override
    {
        std::string text = "summary: " + std::to_string(tally.renames) + " renames, " +
                           std::to_string(tally.refused) + " refused";
        if (tally.tooLong > 0)
            text += ", " + std::to_string(tally.tooLong) + " paths too long";
        Write(out_, text + "\n");
    }

private:
    std::ostream &out_;
    std::string piece_;
};

// The report opens only with its first item or its end: a walk that cannot
// start writes nothing at all.
class JsonWalkReport : public WalkReport {
public:
    explicit JsonWalkReport(std::ostream &out) : out_(out) {}

    // Only stores the folder. A report that gets Begin and nothing more has written nothing.
    void Begin(const std::string &folder) override { folder_ = folder; }

    void Item(const WalkItem &item) override
    {
        piece_.clear();
        // The first item carries the opening with it; items_ is then 1, so no comma goes before
        // it. The second item gets ",\n    ".
        if (items_++ == 0)
            AppendOpening(piece_);
        piece_ += items_ == 1 ? "\n    " : ",\n    ";
        AppendItemJson(piece_, item);
        Write(out_, piece_);
    }

    void End(const WalkTally &tally) override
    {
        std::string json;
        // With no items, the opening and an empty list are written together, so the output is
        // still one complete object.
        if (items_ == 0) {
            AppendOpening(json);
            json += "],\n";
        } else {
            json += "\n  ],\n";
        }
        json += "  \"summary\": {\"renames\":" + std::to_string(tally.renames) +
                ",\"refused\":" + std::to_string(tally.refused) +
                ",\"tooLong\":" + std::to_string(tally.tooLong) + "}\n}\n";
        Write(out_, json);
    }

private:
    void AppendOpening(std::string &json) const
    {
        json += "{\n  \"folder\": ";
        AppendJsonTextForms(json, folder_);
        json += ",\n  \"items\": [";
    }

    std::ostream &out_;
    std::string folder_;
    std::string piece_;
    long long items_ = 0;
};

}  // namespace

std::unique_ptr<WalkReport> MakeTextWalkReport(std::ostream &out)
{
    return std::make_unique<TextWalkReport>(out);
}

std::unique_ptr<WalkReport> MakeJsonWalkReport(std::ostream &out)
{
    return std::make_unique<JsonWalkReport>(out);
}
