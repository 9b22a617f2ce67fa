#include "check_report.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "code_page.h"
#include "list_report.h"

namespace {

using nlohmann::ordered_json;

std::string Utf8(const std::string &bytes, int codePage)
{
    return CodePageToUtf8(bytes, codePage);
}

// Disc names of a disc without Joliet may hold bytes that are not UTF-8:
// shown as U+FFFD rather than failing.
std::string Dump(const ordered_json &json)
{
    return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

struct DiscCounts {
    size_t folders = 0, files = 0;
};

DiscCounts CountDisc(const NameTree &disc)
{
    DiscCounts counts;
    for (size_t node = 1; node < disc.size(); ++node)
        ++(disc[node].folder ? counts.folders : counts.files);
    return counts;
}

ordered_json FindingJson(const Finding &finding, int codePage)
{
    return {{"finding", FindingName(finding.kind)},
            {"where", Utf8(finding.where, codePage)},
            {"line", finding.line},
            {"name", Utf8(finding.name, codePage)},
            {"message", FindingMessage(finding, codePage)}};
}

// The path of a disc file from the disc's root, "SITE\INDEX.HTM", its
// folders' paths kept as they are asked for: the files installed from one
// folder come together.
class DiscPaths {
public:
    explicit DiscPaths(const NameTree &disc) : disc_(disc) {}
    std::string Of(size_t node)
    {
        const size_t folder = disc_[node].parent;
        if (folder != folder_) {
            folder_ = folder;
            folderPath_ = disc_.PathOf(folder);
            if (!folderPath_.empty())
                folderPath_ += '\\';
        }
        return folderPath_ + disc_[node].name;
    }

private:
    const NameTree &disc_;
    size_t folder_ = kNoNode;
    std::string folderPath_;
};

class TextReport : public CheckReport {
public:
    TextReport(std::ostream &out, const CheckedImage &image, int codePage)
        : out_(out), image_(image), codePage_(codePage)
    {
    }

    void MenuChecked(const DiscCheck &check) override
    {
        const DiscCounts counts = CountDisc(*image_.disc);
        out_ << "Disc " << image_.path << ": " << Counted(static_cast<long long>(counts.folders), "folder", "folders")
             << ", " << Counted(static_cast<long long>(counts.files), "file", "files") << ", "
             << (image_.joliet ? "Joliet names" : "ISO 9660 names") << " (code page " << codePage_ << ")\n\n";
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
        text_.clear();
        AppendEntryText(text_, entry);
        if (finding)
            text_ += "  ! " + FindingMessage(*finding, codePage_) + "\n";
        out_ << text_;
    }

    void ListChecked(const CheckedList &list) override
    {
        if (list.node == kNoNode || !list.unreadable.empty())
            return;
        if (list.end.ctrlZBeforeEnd)
            out_ << "! line " << list.end.ctrlZLine << ": " << TrapMessage(ListTrap::CtrlZBeforeEnd) << "\n";
        out_ << Counted(list.tally.entries, "entry", "entries") << ", "
             << Counted(list.tally.copies, "copy", "copies") << " attempted, "
             << list.tally.flagged << " with a trap, " << list.findings << " not installed\n";
    }

    void End(const DiscCheck &check) override
    {
        const NameTree &machine = check.machine;
        const std::vector<std::string> folders = FolderPaths(machine, codePage_);
        DiscPaths discPaths(*image_.disc);
        out_ << "\nThe install leaves:\n";
        for (size_t node = 1; node < machine.size(); ++node) {
            const TreeNode &n = machine[node];
            if (n.parent == 0)
                continue;  // a drive root: there before
            out_ << "  ";
            if (n.folder)
                out_ << folders[node];
            else
                out_ << folders[n.parent] << Utf8(n.name, codePage_);
            if (!machine[node].folder)
                out_ << " <- " << discPaths.Of(machine[node].from) << " (line " << machine[node].line << ")";
            out_ << "\n";
        }
        out_ << "\nThe install writes " << Counted(static_cast<long long>(check.InstallBytes(*image_.disc)), "byte", "bytes")
             << ".\n";
        const long long flagged = check.Flagged();
        out_ << "\n" << (flagged ? std::to_string(flagged) + " flagged" : "Nothing flagged") << "\n";
    }

private:
    std::string FindingLine(const Finding &finding) const
    {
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
            out_ << Utf8(item.file, codePage_)
                 << (item.offDisc ? ": not on the disc, opened as it stands\n"
                                  : item.found ? ": on the disc\n" : ": not on the disc\n");
            if (!item.kestrin)
                continue;
            std::string tail;
            AppendTailText(tail, item.tail);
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
        const DiscCounts counts = CountDisc(*image_.disc);
        out_ << "{\"image\": " << Dump(image_.path) << ",\n\"names\": \"" << (image_.joliet ? "joliet" : "iso9660")
             << "\",\n\"codePage\": " << codePage_ << ",\n\"folders\": " << counts.folders
             << ",\n\"files\": " << counts.files << ",\n\"autorun\": " << Dump(MenuJson(check))
             << ",\n\"findings\": [";
        for (size_t i = 0; i < check.findings.size(); ++i)
            out_ << (i ? ",\n  " : "\n  ") << Dump(FindingJson(check.findings[i], codePage_));
        out_ << "],\n\"lists\": [";
    }

    void ListBegin(const CheckedList &list) override
    {
        out_ << (firstList_ ? "\n" : ",\n") << "{\"name\": " << Dump(Utf8(list.name, codePage_))
             << ", \"from\": " << Dump(Utf8(list.from, codePage_))
             << ", \"found\": " << (list.node != kNoNode ? "true" : "false") << ", \"entries\": [";
        firstList_ = false;
        firstEntry_ = true;
    }

    void Entry(const CheckedList &, const EntryPreview &entry, const Finding *finding) override
    {
        text_ = firstEntry_ ? "\n  {\"entry\": " : ",\n  {\"entry\": ";
        firstEntry_ = false;
        AppendEntryJson(text_, entry);
        text_ += ", \"findings\": [";
        if (finding)
            text_ += Dump(FindingJson(*finding, codePage_));
        text_ += "]}";
        out_ << text_;
    }

    void ListChecked(const CheckedList &list) override
    {
        out_ << "],\n \"unreadable\": " << Dump(list.unreadable.empty() ? ordered_json() : ordered_json(list.unreadable))
             << ",\n \"tally\": "
             << Dump({{"entries", list.tally.entries},
                      {"copies", list.tally.copies},
                      {"flagged", list.tally.flagged},
                      {"notInstalled", list.findings},
                      {"ctrlZBeforeEnd", list.end.ctrlZBeforeEnd}})
             << "}";
    }

    void End(const DiscCheck &check) override
    {
        out_ << "],\n\"installed\": [";
        const NameTree &machine = check.machine;
        const std::vector<std::string> folders = FolderPaths(machine, codePage_);
        DiscPaths discPaths(*image_.disc);
        bool first = true;
        for (size_t node = 1; node < machine.size(); ++node) {
            const TreeNode &n = machine[node];
            if (n.parent == 0)
                continue;
            const std::string path = n.folder ? folders[node] : folders[n.parent] + Utf8(n.name, codePage_);
            ordered_json item = {{"path", path}, {"folder", n.folder}};
            if (!machine[node].folder) {
                item["from"] = discPaths.Of(machine[node].from);
                item["line"] = machine[node].line;
            }
            out_ << (first ? "\n  " : ",\n  ") << Dump(item);
            first = false;
        }
        const long long flagged = check.Flagged();
        out_ << "],\n\"installBytes\": " << check.InstallBytes(*image_.disc) << ",\n\"flagged\": " << flagged << ",\n\"status\": " << (flagged ? 1 : 0) << "}\n";
    }

private:
    ordered_json MenuJson(const DiscCheck &check) const
    {
        if (!check.hasAutorun)
            return nullptr;
        ordered_json menu = {{"path", check.autorunPath}, {"keys", ordered_json::array()}};
        for (const MenuItem &item : check.menu) {
            ordered_json key = {{"line", item.key.line},
                                {"key", Utf8(item.key.key, codePage_)},
                                {"value", Utf8(item.key.value, codePage_)},
                                {"file", Utf8(item.file, codePage_)},
                                {"found", item.found}};
            if (item.offDisc)
                key["found"] = nullptr;  // not looked for
            if (IsLabelKey(item.key.key)) {
                key.erase("file");
                key.erase("found");
            }
            if (item.kestrin) {
                std::string tail;
                AppendTailJson(tail, item.tail);
                key["tail"] = ordered_json::parse(tail);
            }
            menu["keys"].push_back(key);
        }
        return menu;
    }

    std::ostream &out_;
    CheckedImage image_;
    int codePage_;
    std::string text_;
    bool firstList_ = true, firstEntry_ = true;
};

}  // namespace

std::vector<std::string> FolderPaths(const NameTree &machine, int codePage)
{
    // Each node comes after its folder: its path is its folder's and its name.
    std::vector<std::string> paths(machine.size());
    for (size_t node = 1; node < machine.size(); ++node) {
        const TreeNode &n = machine[node];
        if (!n.folder)
            continue;
        paths[node] = n.parent == 0 ? Utf8(n.name, codePage) + ":\\" : paths[n.parent] + Utf8(n.name, codePage) + "\\";
    }
    return paths;
}


std::unique_ptr<CheckReport> MakeTextCheckReport(std::ostream &out, const CheckedImage &image, int codePage)
{
    return std::make_unique<TextReport>(out, image, codePage);
}

std::unique_ptr<CheckReport> MakeJsonCheckReport(std::ostream &out, const CheckedImage &image, int codePage)
{
    return std::make_unique<JsonReport>(out, image, codePage);
}
