/*
 * Writes a disc check's report in two forms behind CheckReport: TextReport for people and
 * JsonReport for scripts. CheckDisc calls MenuChecked once, then ListBegin, Entry for each entry
 * and ListChecked for each list, and the caller ends with End. Each method writes its part at
 * once, so the output follows the check as it goes. JsonReport depends on that order to build one
 * JSON object piece by piece: arrays opened in one call are closed in a later one, and its first
 * flags decide the commas. Names come in as code-page bytes and are turned into UTF-8 before they
 * are written.
 */
#include "check_report.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "code_page.h"
#include "json_members.h"
#include "list_report.h"
#include "udf_volume.h"

namespace {

using nlohmann::ordered_json;

// Disc and list names, keys and values pass through here from code-page bytes to UTF-8.
std::string Utf8(const std::string &bytes, int codePage)
{
    return CodePageToUtf8(bytes, codePage);
}

// Disc names of a disc without Joliet may hold bytes that are not UTF-8:
// shown as U+FFFD rather than failing.
std::string Dump(const ordered_json &json)
{
    return JsonValueText(json, -1);
}

const char *NamesJson(DiscNames names)
{
    // Iso9660 breaks to the return after the switch, so any value the cases do not name also reads
    // "iso9660".
    switch (names) {
    case DiscNames::Udf:
        return "udf";
    case DiscNames::Joliet:
        return "joliet";
    case DiscNames::Iso9660:
        break;
    }
    return "iso9660";
}

struct DiscCounts {
    size_t folders = 0, files = 0;
};

DiscCounts CountDisc(const NameTree &disc)
{
    DiscCounts counts;
    // Node 0 is left out, and every other node counts once, as a folder or as a file.
    for (size_t node = 1; node < disc.size(); ++node)
        ++(disc[node].folder ? counts.folders : counts.files);
    return counts;
}

ordered_json FindingJson(const Finding &finding, int codePage)
{
    // ordered_json keeps the keys in this order in each finding's object.
    return {{"finding", FindingName(finding.kind)},
            {"where", Utf8(finding.where, codePage)},
            {"line", finding.line},
            {"name", Utf8(finding.name, codePage)},
            {"message", FindingMessage(finding, codePage)}};
}

class TextReport : public CheckReport {
public:
    TextReport(std::ostream &out, const CheckedImage &image, int codePage)
        : out_(out), image_(image), codePage_(codePage)
    {
    }

    void MenuChecked(const DiscCheck &check) override
    {
        const DiscCounts counts = CountDisc(image_.disc->tree);
        out_ << "Disc " << image_.path << ": " << Counted(static_cast<long long>(counts.folders), "folder", "folders")
             << ", " << Counted(static_cast<long long>(counts.files), "file", "files") << ", "
             << DiscNamesText(*image_.disc) << " (code page " << codePage_ << ")\n";
        // Written only when the disc tree records why its UDF volume was passed over.
        if (!image_.disc->udfPassedOver.empty())
            out_ << "Its UDF volume is passed over, as Windows passes it over: " << image_.disc->udfPassedOver << "\n";
        out_ << "\n";
        WriteMenu(check);
        for (const Finding &finding : check.findings)
            out_ << FindingLine(finding);
    }

    void ListBegin(const CheckedList &list) override
    {
        out_ << "\nList " << Utf8(list.name, codePage_) << " (from " << Utf8(list.from, codePage_) << ")";
        if (list.node == kNoNode)
            out_ << ": not on the disc\n";
        else if (!list.unreadable.empty())
            out_ << ": cannot be read from the image (" << list.unreadable << ")\n";
        else
            out_ << ", as Kestrin reads it:\n";
    }

    void Entry(const CheckedList &, const EntryPreview &entry, const Finding *finding) override
    {
        // text_ is cleared and reused for each entry, so the entry and its finding go to out_ in
        // one write.
        text_.clear();
        AppendEntryText(text_, entry);
        if (finding)
            text_ += "  ! " + FindingMessage(*finding, codePage_) + "\n";
        out_ << text_;
    }

    void ListChecked(const CheckedList &list) override
    {
        // ListBegin has already described a list that is missing or unreadable, and such a list
        // has no tally to show.
        if (list.node == kNoNode || !list.unreadable.empty())
            return;
        text_.clear();
        AppendListTallyText(text_, list.tally, list.end);
        text_ += "; " + Counted(list.findings, "entry", "entries") + " not installed\n";
        out_ << text_;
    }

    void End(const DiscCheck &check) override
    {
        out_ << "\nThe install leaves:\n";
        ForEachInstalled(check, image_.disc->tree, codePage_, [&](const InstalledThing &thing) {
            // A folder shows only its path; a file adds the disc path it came from and the list
            // line that copied it.
            text_ = "  " + thing.path;
            if (!thing.folder)
                text_ += " <- " + thing.from + " (line " + std::to_string(thing.line) + ")";
            out_ << text_ << "\n";
        });
        // The same byte total that check_cli tests against --install-limit.
        out_ << "\nThe install writes " << Counted(static_cast<long long>(check.InstallBytes(image_.disc->tree)), "byte", "bytes")
             << ".\n";
        const long long flagged = check.Flagged();
        out_ << "\n" << (flagged ? std::to_string(flagged) + " flagged" : "Nothing flagged") << "\n";
    }

private:
    std::string FindingLine(const Finding &finding) const
    {
        // A finding with no place prints as its message alone, and a line of 0 is left out.
        std::string line = "! ";
        if (!finding.where.empty()) {
            line += Utf8(finding.where, codePage_);
            if (finding.line)
                line += " line " + std::to_string(finding.line);
            line += ": ";
        }
        return line + FindingMessage(finding, codePage_) + "\n";
    }

    void WriteMenu(const DiscCheck &check)
    {
        if (!check.hasAutorun) {
            out_ << "No AUTORUN.INF: nothing starts when the disc is inserted.\n";
            return;
        }
        out_ << check.autorunPath << ":\n";
        for (const MenuItem &item : check.menu) {
            out_ << "  line " << item.key.line << ": " << Utf8(item.key.key, codePage_) << "="
                 << Utf8(item.key.value, codePage_) << "\n    ";
            if (IsLabelKey(item.key.key)) {
                out_ << "the drive's name in Explorer\n";
                continue;
            }
            // offDisc is tested first because a file off the disc is never looked up, so its found
            // flag says nothing.
            out_ << Utf8(item.file, codePage_)
                 << (item.offDisc ? ": not on the disc, opened as it stands\n"
                                  : item.found ? ": on the disc\n" : ": not on the disc\n");
            // Only a command that starts Kestrin has a tail to show.
            if (!item.kestrin)
                continue;
            std::string tail;
            AppendTailText(tail, item.tail);
            // Each line of the tail, with its newline, is indented four more spaces.
            for (size_t start = 0; start < tail.size();) {
                const size_t end = tail.find('\n', start);
                out_ << "    " << tail.substr(start, end - start + 1);
                start = end + 1;
            }
        }
    }

    std::ostream &out_;
    CheckedImage image_;
    int codePage_;
    std::string text_;
};

class JsonReport : public CheckReport {
public:
    JsonReport(std::ostream &out, const CheckedImage &image, int codePage)
        : out_(out), image_(image), codePage_(codePage)
    {
    }

    void MenuChecked(const DiscCheck &check) override
    {
        const DiscCounts counts = CountDisc(image_.disc->tree);
        // Opens the single JSON object that End closes. The members up to "findings" are complete
        // after this call, and the "lists" array is left open for the list calls.
        out_ << "{\"image\": " << Dump(image_.path) << ",\n\"names\": \"" << NamesJson(image_.disc->names) << "\",\n";
        if (image_.disc->names == DiscNames::Udf)
            out_ << "\"udfRevision\": \"" << UdfRevisionText(image_.disc->udfRevision) << "\",\n";
        if (!image_.disc->udfPassedOver.empty())
            out_ << "\"udfPassedOver\": " << Dump(image_.disc->udfPassedOver) << ",\n";
        out_ << "\"codePage\": " << codePage_ << ",\n\"folders\": " << counts.folders
             << ",\n\"files\": " << counts.files << ",\n\"autorun\": " << MenuJson(check)
             << ",\n\"findings\": [";
        // The first finding has no comma before it; each later one does.
        for (size_t i = 0; i < check.findings.size(); ++i)
            out_ << (i ? ",\n  " : "\n  ") << Dump(FindingJson(check.findings[i], codePage_));
        out_ << "],\n\"lists\": [";
    }

    void ListBegin(const CheckedList &list) override
    {
        // firstList_ places the comma between list objects. Each list's "entries" array opens here
        // and is closed by ListChecked.
        out_ << (firstList_ ? "\n" : ",\n") << "{\"name\": " << Dump(Utf8(list.name, codePage_))
             << ", \"from\": " << Dump(Utf8(list.from, codePage_))
             << ", \"found\": " << (list.node != kNoNode ? "true" : "false") << ", \"entries\": [";
        firstList_ = false;
        // Reset so the new list's first entry has no comma before it.
        firstEntry_ = true;
    }

    void Entry(const CheckedList &, const EntryPreview &entry, const Finding *finding) override
    {
        text_ = firstEntry_ ? "\n  {\"entry\": " : ",\n  {\"entry\": ";
        firstEntry_ = false;
        AppendEntryJson(text_, entry);
        text_ += ", \"findings\": [";
        // The findings array holds at most one item, because Entry is handed at most one finding.
        if (finding)
            text_ += Dump(FindingJson(*finding, codePage_));
        text_ += "]}";
        out_ << text_;
    }

    void ListChecked(const CheckedList &list) override
    {
        // Closes the entries array; "unreadable" is null when the list was read.
        text_ = "],\n \"unreadable\": " +
                Dump(list.unreadable.empty() ? ordered_json() : ordered_json(list.unreadable)) + ",\n ";
        AppendListTallyJson(text_, list.tally, list.end, ", ");
        text_ += ", \"notInstalled\": " + std::to_string(list.findings) + "}";
        out_ << text_;
    }

    void End(const DiscCheck &check) override
    {
        // Closes the "lists" array opened in MenuChecked.
        out_ << "],\n\"installed\": [";
        bool first = true;
        ForEachInstalled(check, image_.disc->tree, codePage_, [&](const InstalledThing &thing) {
            // thing.path and thing.from are written as ForEachInstalled gives them, with no Utf8
            // step here.
            ordered_json item = {{"path", thing.path}, {"folder", thing.folder}};
            if (!thing.folder) {
                item["from"] = thing.from;
                item["line"] = thing.line;
            }
            out_ << (first ? "\n  " : ",\n  ") << Dump(item);
            first = false;
        });
        const long long flagged = check.Flagged();
        // status is 1 when anything is flagged and 0 otherwise, the same test the check command
        // uses for the check's own findings.
        out_ << "],\n\"installBytes\": " << check.InstallBytes(image_.disc->tree) << ",\n\"flagged\": " << flagged << ",\n\"status\": " << (flagged ? 1 : 0) << "}\n";
    }

private:
    // The menu as JSON text: a Kestrin command's tail as the preview's
    // renderer writes it.
    std::string MenuJson(const DiscCheck &check) const
    {
        // null in the JSON when the disc has no AUTORUN.INF.
        if (!check.hasAutorun)
            return "null";
        std::string keys = "[";
        for (const MenuItem &item : check.menu) {
            std::vector<JsonMember> key = {ValueMember("line", item.key.line),
                                           ValueMember("key", Utf8(item.key.key, codePage_)),
                                           ValueMember("value", Utf8(item.key.value, codePage_))};
            // A label names no file, so it gets no file or found members.
            if (!IsLabelKey(item.key.key)) {
                key.push_back(ValueMember("file", Utf8(item.file, codePage_)));
                // A file off the disc is not looked for.
                key.push_back(ValueMember("found", item.offDisc ? ordered_json() : ordered_json(item.found)));
            }
            if (item.kestrin) {
                std::string tail;
                AppendTailJson(tail, item.tail);
                key.push_back(TextMember("tail", tail));
            }
            // keys holds just "[" until the first item, so a length above 1 means a comma is due.
            keys += (keys.size() > 1 ? "," : "") + JsonObjectText(key, -1);
        }
        // keys and each tail are JSON text built already, put in as text with the closing bracket
        // added.
        return JsonObjectText({ValueMember("path", check.autorunPath), TextMember("keys", keys + "]")}, -1);
    }

    std::ostream &out_;
    CheckedImage image_;
    int codePage_;
    std::string text_;
    bool firstList_ = true, firstEntry_ = true;
};

}  // namespace

std::unique_ptr<CheckReport> MakeTextCheckReport(std::ostream &out, const CheckedImage &image, int codePage)
{
    // The report keeps a reference to out, so out must outlive it. The image is copied, but its
    // disc pointer must stay valid as long as the report does.
    return std::make_unique<TextReport>(out, image, codePage);
}

std::unique_ptr<CheckReport> MakeJsonCheckReport(std::ostream &out, const CheckedImage &image, int codePage)
{
    return std::make_unique<JsonReport>(out, image, codePage);
}
