/*
 * Renders a disc check as lines of text for people and as one JSON object for scripts, both in the
 * same order: disc counts, the AUTORUN.INF menu, top-level findings, each copy list with its
 * entries, the files the install leaves, and the flagged total. Names stay code-page bytes until
 * Utf8 turns them into UTF-8 here. The JSON object is written by hand, each value through Dump, so
 * that entry JSON from AppendEntryJson goes in as the text it is.
 */
#include "check_report.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "code_page.h"
#include "list_report.h"

namespace {

using nlohmann::ordered_json;

// Every byte goes through CodePageToUtf8, so a byte the code page leaves undefined shows as
// U+FFFD.
std::string Utf8(const std::string &bytes, int codePage)
{
    return CodePageToUtf8(bytes, codePage);
}

// Disc names of a disc without Joliet may hold bytes that are not UTF-8:
// shown as U+FFFD rather than failing.
std::string Dump(const ordered_json &json)
{
    // Indent -1 keeps each value on one line, so the hand-written layout around it decides the
    // line breaks.
    return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Node 0 is the tree's root and is not counted; each other node counts as a folder or a file.
void CountDisc(const NameTree &disc, size_t *folders, size_t *files)
{
    *folders = *files = 0;
    for (size_t node = 1; node < disc.size(); ++node)
        ++*(disc[node].folder ? folders : files);
}

std::string FindingLine(const Finding &finding, int codePage)
{
    std::string line = "! ";
    if (!finding.where.empty()) {
        line += Utf8(finding.where, codePage);
        if (finding.line)
            line += " line " + std::to_string(finding.line);
        line += ": ";
    }
    return line + FindingMessage(finding, codePage) + "\n";
}

// Every member is written even when empty or zero, so each finding object has the same five keys.
ordered_json FindingJson(const Finding &finding, int codePage)
{
    return {{"finding", FindingName(finding.kind)},
            {"where", Utf8(finding.where, codePage)},
            {"line", finding.line},
            {"name", Utf8(finding.name, codePage)},
            {"message", FindingMessage(finding, codePage)}};
}

void WriteMenuText(std::ostream &out, const DiscCheck &check, int codePage)
{
    if (!check.hasAutorun) {
        out << "No AUTORUN.INF: nothing starts when the disc is inserted.\n";
        return;
    }
    out << check.autorunPath << ":\n";
    // One block per command or icon key: the key as written, then the file it names and whether
    // the disc holds it.
    for (const MenuItem &item : check.menu) {
        out << "  line " << item.key.line << ": " << Utf8(item.key.key, codePage) << "="
            << Utf8(item.key.value, codePage) << "\n    " << Utf8(item.file, codePage)
            << (item.found ? ": on the disc\n" : ": not on the disc\n");
        // Only a key that starts Kestrin has a parsed tail to show.
        if (!item.kestrin)
            continue;
        std::string tail;
        AppendTailText(tail, item.tail);
        // Indents each line of the rendered tail by four spaces; each substring keeps its own line
        // end.
        for (size_t start = 0; start < tail.size();) {
            const size_t end = tail.find('\n', start);
            out << "    " << tail.substr(start, end - start + 1);
            start = end + 1;
        }
    }
}

void WriteListText(std::ostream &out, const CheckedList &list, int codePage)
{
    out << "\nList " << Utf8(list.name, codePage) << " (from " << Utf8(list.from, codePage) << ")";
    if (!list.found) {
        out << ": not on the disc\n";
        return;
    }
    out << ", as Kestrin reads it:\n";
    std::string text;
    for (const CheckedEntry &entry : list.entries) {
        text.clear();
        // Each entry as the preview renders it, followed by its install findings, one indented "!"
        // line each.
        AppendEntryText(text, entry.entry);
        for (const Finding &finding : entry.findings)
            text += "  ! " + FindingMessage(finding, codePage) + "\n";
        out << text;
    }
    // A Ctrl-Z before the list's end is reported once, after the entries, at the line the preview
    // recorded.
    if (list.end.ctrlZBeforeEnd)
        out << "! line " << list.end.ctrlZLine << ": " << TrapMessage(ListTrap::CtrlZBeforeEnd) << "\n";
    out << list.tally.entries << " entries, " << list.tally.copies << " copies attempted, "
        << list.tally.flagged << " with a trap\n";
}

}  // namespace

std::vector<std::string> MachinePaths(const NameTree &machine, int codePage)
{
    // Each node comes after its folder: its path is its folder's and its name.
    std::vector<std::string> paths(machine.size());
    for (size_t node = 1; node < machine.size(); ++node) {
        const TreeNode &n = machine[node];
        const std::string name = Utf8(n.name, codePage);
        paths[node] = n.parent == 0 ? name + ":" : paths[n.parent] + name;
        if (n.folder || n.parent == 0)
            paths[node] += '\\';
    }
    return paths;
}

void WriteCheckText(std::ostream &out, const CheckedImage &image, const DiscCheck &check, int codePage)
{
    size_t folders, files;
    CountDisc(*image.disc, &folders, &files);
    out << "Disc " << image.path << ": " << folders << " folders, " << files << " files, "
        << (image.joliet ? "Joliet names" : "ISO 9660 names") << " (code page " << codePage << ")\n\n";
    WriteMenuText(out, check, codePage);
    for (const Finding &finding : check.findings)
        out << FindingLine(finding, codePage);
    for (const CheckedList &list : check.lists)
        WriteListText(out, list, codePage);

    const NameTree &machine = check.machine;
    const std::vector<std::string> paths = MachinePaths(machine, codePage);
    out << "\nThe install leaves:\n";
    for (size_t node = 1; node < machine.size(); ++node) {
        if (machine[node].parent == 0)
            continue;  // a drive root: there before
        out << "  " << paths[node];
        // A file shows the disc path it was copied from and the list line that copied it; a folder
        // shows neither.
        if (!machine[node].folder)
            out << " <- " << image.disc->PathOf(machine[node].from) << " (line " << machine[node].line << ")";
        out << "\n";
    }
    // Counts top-level findings, list traps, Ctrl-Z ends and entry findings together.
    const long long flagged = check.Flagged();
    out << "\n" << (flagged ? std::to_string(flagged) + " flagged" : "Nothing flagged") << "\n";
}

void WriteCheckJson(std::ostream &out, const CheckedImage &image, const DiscCheck &check, int codePage)
{
    size_t folders, files;
    CountDisc(*image.disc, &folders, &files);
    out << "{\"image\": " << Dump(image.path) << ",\n\"names\": \"" << (image.joliet ? "joliet" : "iso9660")
        << "\",\n\"codePage\": " << codePage << ",\n\"folders\": " << folders << ",\n\"files\": " << files;

    // Stays JSON null when the disc has no AUTORUN.INF, so "autorun" is always present.
    ordered_json menu = nullptr;
    if (check.hasAutorun) {
        menu = {{"path", check.autorunPath}, {"keys", ordered_json::array()}};
        for (const MenuItem &item : check.menu) {
            ordered_json key = {{"line", item.key.line},
                                {"key", Utf8(item.key.key, codePage)},
                                {"value", Utf8(item.key.value, codePage)},
                                {"file", Utf8(item.file, codePage)},
                                {"found", item.found}};
            if (item.kestrin) {
                std::string tail;
                AppendTailJson(tail, item.tail);
                // The tail renderer writes text; it is parsed into a value here so that it can sit
                // inside the key object.
                key["tail"] = ordered_json::parse(tail);
            }
            menu["keys"].push_back(key);
        }
    }
    out << ",\n\"autorun\": " << Dump(menu) << ",\n\"findings\": [";
    for (size_t i = 0; i < check.findings.size(); ++i)
        out << (i ? ",\n  " : "\n  ") << Dump(FindingJson(check.findings[i], codePage));
    out << "],\n\"lists\": [";
    std::string entryJson;
    for (size_t l = 0; l < check.lists.size(); ++l) {
        const CheckedList &list = check.lists[l];
        // Each list object is opened by hand so that its entries can carry the entry JSON exactly
        // as AppendEntryJson wrote it.
        out << (l ? ",\n" : "\n") << "{\"name\": " << Dump(Utf8(list.name, codePage))
            << ", \"from\": " << Dump(Utf8(list.from, codePage)) << ", \"found\": " << (list.found ? "true" : "false")
            << ", \"entries\": [";
        for (size_t e = 0; e < list.entries.size(); ++e) {
            ordered_json findings = ordered_json::array();
            for (const Finding &finding : list.entries[e].findings)
                findings.push_back(FindingJson(finding, codePage));
            entryJson.clear();
            AppendEntryJson(entryJson, list.entries[e].entry);
            out << (e ? ",\n  " : "\n  ") << "{\"entry\": " << entryJson << ", \"findings\": " << Dump(findings)
                << "}";
        }
        // The tally also carries ctrlZBeforeEnd, which the text report prints as a line of its
        // own.
        out << "],\n \"tally\": " << Dump({{"entries", list.tally.entries},
                                          {"copies", list.tally.copies},
                                          {"flagged", list.tally.flagged},
                                          {"ctrlZBeforeEnd", list.end.ctrlZBeforeEnd}})
            << "}";
    }
    out << "],\n\"installed\": [";
    const NameTree &machine = check.machine;
    const std::vector<std::string> paths = MachinePaths(machine, codePage);
    bool first = true;
    // Drive roots are skipped as in the text report; only files carry "from" and "line".
    for (size_t node = 1; node < machine.size(); ++node) {
        if (machine[node].parent == 0)
            continue;
        ordered_json item = {{"path", paths[node]}, {"folder", machine[node].folder}};
        if (!machine[node].folder) {
            item["from"] = image.disc->PathOf(machine[node].from);
            item["line"] = machine[node].line;
        }
        out << (first ? "\n  " : ",\n  ") << Dump(item);
        first = false;
    }
    const long long flagged = check.Flagged();
    // status is 1 when anything is flagged and 0 otherwise, so a script can branch on it without
    // summing.
    out << "],\n\"flagged\": " << flagged << ",\n\"status\": " << (flagged ? 1 : 0) << "}\n";
}
