#include "preview_cli.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "list_preview.h"
#include "tail_preview.h"
#include "visible_text.h"
#include "walk_preview.h"

namespace {

using nlohmann::ordered_json;

// Exit statuses.
const int kClean = 0;
const int kFlagged = 1;
const int kCannotRun = 2;  // unreadable input or bad arguments

// A field in a report: shown between brackets so that blanks at its ends
// can be seen.
std::string Shown(const std::string &bytes)
{
    return "[" + MakeVisible(bytes) + "]";
}

ordered_json TextJson(const std::string &bytes)
{
    return {{"visible", MakeVisible(bytes)}, {"latin1", BytesToLatin1Utf8(bytes)}};
}

const char *CopyName(CopyOutcome copy)
{
    switch (copy) {
    case CopyOutcome::Attempted: return "attempted";
    case CopyOutcome::MustFail: return "must-fail";
    default: return "none";
    }
}

int ReportList(const std::string &path, bool json, std::ostream &out, std::ostream &err)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "kestrin-preview: cannot read " << path << "\n";
        return kCannotRun;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        err << "kestrin-preview: cannot read " << path << "\n";
        return kCannotRun;
    }
    const ListPreview preview = PreviewCopyList(bytes);
    int copies = 0, flagged = 0;
    for (const EntryPreview &entry : preview.entries) {
        copies += entry.copy == CopyOutcome::Attempted;
        flagged += !entry.traps.empty();
    }
    const int status = preview.flagged() ? kFlagged : kClean;

    if (json) {
        ordered_json report = {{"file", BytesToLatin1Utf8(path)}, {"entries", ordered_json::array()}};
        for (const EntryPreview &entry : preview.entries) {
            ordered_json e = {{"line", entry.line},
                              {"source", TextJson(entry.source)},
                              {"destination", TextJson(entry.destination)},
                              {"makesFolders", entry.makesFolders}};
            if (entry.makesFolders) {
                e["driveRoot"] = BytesToLatin1Utf8(entry.driveRoot);
                e["foldersIn"] = entry.rootEntered ? "drive-root" : "start-folder";
                e["folders"] = ordered_json::array();
                for (const std::string &folder : entry.folders)
                    e["folders"].push_back(BytesToLatin1Utf8(folder));
            }
            e["copy"] = CopyName(entry.copy);
            e["traps"] = ordered_json::array();
            for (ListTrap trap : entry.traps)
                e["traps"].push_back({{"trap", TrapName(trap)}, {"message", TrapMessage(trap)}});
            report["entries"].push_back(e);
        }
        report["listTraps"] = ordered_json::array();
        for (ListTrap trap : preview.listTraps)
            report["listTraps"].push_back({{"trap", TrapName(trap)}, {"message", TrapMessage(trap)},
                                           {"line", preview.ctrlZLine}});
        report["summary"] = {{"entries", preview.entries.size()}, {"copies", copies},
                             {"flaggedEntries", flagged}, {"status", status}};
        out << report.dump(2) << "\n";
        return status;
    }

    for (const EntryPreview &entry : preview.entries) {
        out << "line " << entry.line << ": " << Shown(entry.source) << " -> "
            << Shown(entry.destination) << "\n";
        out << "  folders: ";
        if (!entry.makesFolders || entry.folders.empty()) {
            out << "none to make";
        } else {
            out << (entry.rootEntered ? "from " + Shown(entry.driveRoot)
                                      : std::string("in the start folder"));
            for (const std::string &folder : entry.folders)
                out << " > " << Shown(folder);
        }
        out << "\n";
        out << "  copy: "
            << (entry.copy == CopyOutcome::Attempted ? "attempted"
                : entry.copy == CopyOutcome::MustFail ? "attempted, and must fail"
                                                      : "none")
            << "\n";
        for (ListTrap trap : entry.traps)
            out << "  ! " << TrapMessage(trap) << "\n";
    }
    for (ListTrap trap : preview.listTraps)
        out << "line " << preview.ctrlZLine << ": ! " << TrapMessage(trap) << "\n";
    out << "summary: " << preview.entries.size() << " entries, " << copies
        << " copies attempted, " << flagged << " entries flagged"
        << (preview.listTraps.empty() ? "" : ", and the list itself") << "; "
        << (status == kClean ? "clean" : "check the lines flagged with !") << "\n";
    return status;
}

int ReportTail(const std::string &commandLine, bool json, std::ostream &out)
{
    const TailPreview preview = PreviewCommandLine(commandLine);
    if (json) {
        ordered_json report = {{"commandLine", TextJson(commandLine)},
                               {"tail", TextJson(preview.tail)},
                               {"job", JobName(preview.job)},
                               {"text", TextJson(preview.text)}};
        out << report.dump(2) << "\n";
        return kClean;
    }
    static const char *const kJobs[] = {
        "\"$\": open the text with the shell's default action, as one item",
        "\"&\": install from the copy list that the text names, then delete it",
        "folder command: append \"L\" to every .htm file below the folder that the text names",
    };
    out << "command tail: " << Shown(preview.tail) << "\n"
        << "job:          " << kJobs[static_cast<int>(preview.job)] << "\n"
        << "text:         " << Shown(preview.text) << "\n";
    if (preview.job == TailJob::FixHtmExtensions && preview.text.empty())
        out << "note: an empty folder walks the whole current drive\n";
    if (!preview.text.empty() && preview.text.back() == ' ')
        out << "note: the text ends with a blank, which is part of it\n";
    if (preview.text.find('"') != std::string::npos)
        out << "note: double quotes are part of the text; nothing is unquoted\n";
    return kClean;
}

int ReportWalk(const std::string &folder, bool json, std::ostream &out, std::ostream &err)
{
    const WalkPreview preview = PreviewWalk(folder);
    if (!preview.listed) {
        err << "kestrin-preview: cannot list " << folder << "\n";
        return kCannotRun;
    }
    int renames = 0, refused = 0;
    for (const WalkItem &item : preview.items) {
        renames += item.step == WalkStep::Rename;
        refused += item.step == WalkStep::Refused;
    }
    if (json) {
        ordered_json report = {{"folder", BytesToLatin1Utf8(folder)}, {"items", ordered_json::array()}};
        for (const WalkItem &item : preview.items) {
            ordered_json i = {{"step", StepName(item.step)}, {"path", BytesToLatin1Utf8(item.path)}};
            if (!item.newName.empty())
                i["newName"] = BytesToLatin1Utf8(item.newName);
            report["items"].push_back(i);
        }
        report["summary"] = {{"renames", renames}, {"refused", refused}};
        out << report.dump(2) << "\n";
        return kClean;
    }
    for (const WalkItem &item : preview.items) {
        switch (item.step) {
        case WalkStep::Rename:
            out << "rename       " << MakeVisible(item.path) << " -> " << MakeVisible(item.newName) << "\n";
            break;
        case WalkStep::Refused:
            out << "refused      " << MakeVisible(item.path) << " -> " << MakeVisible(item.newName)
                << " (that name exists, compared without case)\n";
            break;
        case WalkStep::NotEntered:
            out << "not entered  " << MakeVisible(item.path) << " (its name begins with a dot)\n";
            break;
        case WalkStep::NotFollowed:
            out << "not followed " << MakeVisible(item.path) << " (a link)\n";
            break;
        case WalkStep::Unlistable:
            out << "not listed   " << MakeVisible(item.path) << " (cannot be read)\n";
            break;
        }
    }
    out << "summary: " << renames << " renames, " << refused << " refused\n";
    return kClean;
}

}  // namespace

int RunPreview(int argc, const char *const *argv, std::ostream &out, std::ostream &err)
{
    CLI::App app{"kestrin-preview: see what Kestrin will do before it does it. "
                 "Changes nothing on disk."};
    app.require_subcommand(1);
    bool json = false;
    app.add_flag("--json", json, "Write the report as JSON, for scripts");

    std::string listFile, commandLine, folder;
    CLI::App *list = app.add_subcommand(
        "list", "Read a copy list as Kestrin reads it; flag its traps. "
                "Exit status 1 when anything is flagged, 2 when the file cannot be read");
    list->add_option("FILE", listFile, "The copy list")->required();
    CLI::App *tail = app.add_subcommand(
        "tail", "Show the job a Kestrin command line selects and the exact text it receives");
    tail->add_option("COMMAND_LINE", commandLine,
                     "The whole command line, program name first, in one argument")->required();
    CLI::App *walk = app.add_subcommand(
        "walk", "Show the renames a folder command would make below FOLDER");
    walk->add_option("FOLDER", folder, "The folder to walk")->required();
    for (CLI::App *command : {list, tail, walk})
        command->add_flag("--json", json, "Write the report as JSON, for scripts");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        out << app.help();
        return kClean;
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() == 0) {
            out << app.help(app.get_subcommands().empty() ? "" : app.get_subcommands()[0]->get_name());
            return kClean;
        }
        err << "kestrin-preview: " << e.what() << "\n"
            << "Run 'kestrin-preview --help' for the commands.\n";
        return kCannotRun;
    }
    if (list->parsed())
        return ReportList(listFile, json, out, err);
    if (tail->parsed())
        return ReportTail(commandLine, json, out);
    return ReportWalk(folder, json, out, err);
}
