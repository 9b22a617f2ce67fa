#include "preview_cli.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "list_file.h"
#include "list_preview.h"
#include "tail_preview.h"
#include "visible_text.h"
#include "walk_preview.h"

namespace {

using nlohmann::ordered_json;

// Exit statuses.
const int kClean = 0;
const int kFlagged = 1;
const int kCannotRun = 2;  // input not readable, report not writable, or bad arguments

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

// Where a report goes: each piece is written as soon as it is known, and a
// failed write stops the run.
struct Report {
    std::ostream &out;
    int writeErrno = 0;

    bool Good()
    {
        if (!out && writeErrno == 0)
            writeErrno = errno ? errno : -1;
        return static_cast<bool>(out);
    }
    // Flushes; true when everything reached the output.
    bool Finish()
    {
        out.flush();
        return Good();
    }
    std::string Why() const
    {
        return writeErrno > 0 ? std::strerror(writeErrno) : "the output is closed";
    }
};

int CannotWrite(const Report &report, std::ostream &err)
{
    err << "kestrin-preview: cannot write the report to standard output: " << report.Why() << "\n";
    return kCannotRun;
}

ordered_json TrapsJson(const std::vector<ListTrap> &traps)
{
    ordered_json list = ordered_json::array();
    for (ListTrap trap : traps)
        list.push_back({{"trap", TrapName(trap)}, {"message", TrapMessage(trap)}});
    return list;
}

// One entry's JSON object on one line, written straight into a text: the
// same as nlohmann::json would give, at a fraction of the cost.
void AppendEntryJson(std::string &json, const EntryPreview &entry)
{
    json += "{\"line\":" + std::to_string(entry.line) + ",\"source\":";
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
    json += "\",\"traps\":";
    json += entry.traps.empty() ? "[]" : TrapsJson(entry.traps).dump();
    json += '}';
}

void AppendShown(std::string &text, const std::string &bytes)
{
    text += '[';
    AppendVisible(text, bytes);
    text += ']';
}

void AppendEntryText(std::string &text, const EntryPreview &entry)
{
    text += "line " + std::to_string(entry.line) + ": ";
    AppendShown(text, entry.source);
    text += " -> ";
    AppendShown(text, entry.destination);
    text += "\n  folders: ";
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
    text += "\n  copy: ";
    text += entry.copy == CopyOutcome::Attempted ? "attempted"
            : entry.copy == CopyOutcome::MustFail ? "attempted, and must fail"
                                                  : "none";
    text += '\n';
    for (ListTrap trap : entry.traps) {
        text += "  ! ";
        text += TrapMessage(trap);
        text += '\n';
    }
}

int ReportList(const std::string &path, bool json, std::ostream &out, std::ostream &err)
{
    ListFile file;
    if (!OpenListFile(path, file)) {
        err << "kestrin-preview: " << MakeVisible(path) << ": " << file.error << "\n";
        return kCannotRun;
    }
    Report report{out};
    long long entries = 0, copies = 0, flagged = 0;
    std::string piece;
    if (json)
        out << "{\n  \"file\": " << TextJson(path).dump() << ",\n  \"entries\": [";
    const ListEnd end = PreviewCopyList(ReadListFile, &file, [&](const EntryPreview &entry) {
        copies += entry.copy == CopyOutcome::Attempted;
        flagged += !entry.traps.empty();
        piece.clear();
        if (json) {
            piece += entries == 0 ? "\n    " : ",\n    ";
            AppendEntryJson(piece, entry);
        } else {
            AppendEntryText(piece, entry);
        }
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        ++entries;
        return report.Good();
    });
    if (!file.error.empty()) {
        out.flush();
        err << "kestrin-preview: " << MakeVisible(path) << ": " << file.error << "\n";
        return kCannotRun;
    }
    if (!report.Good())
        return CannotWrite(report, err);

    const int status = flagged > 0 || end.ctrlZBeforeEnd ? kFlagged : kClean;
    if (json) {
        out << (entries == 0 ? "],\n" : "\n  ],\n");
        ordered_json listTraps = ordered_json::array();
        if (end.ctrlZBeforeEnd)
            listTraps.push_back({{"trap", TrapName(ListTrap::CtrlZBeforeEnd)},
                                 {"message", TrapMessage(ListTrap::CtrlZBeforeEnd)},
                                 {"line", end.ctrlZLine}});
        out << "  \"listTraps\": " << listTraps.dump() << ",\n";
        const ordered_json summary = {{"entries", entries}, {"copies", copies},
                                      {"flaggedEntries", flagged}, {"status", status}};
        out << "  \"summary\": " << summary.dump() << "\n}\n";
    } else {
        if (end.ctrlZBeforeEnd)
            out << "line " << end.ctrlZLine << ": ! " << TrapMessage(ListTrap::CtrlZBeforeEnd) << "\n";
        out << "summary: " << entries << " entries, " << copies << " copies attempted, "
            << flagged << " entries flagged"
            << (end.ctrlZBeforeEnd ? ", and the list itself" : "") << "; "
            << (status == kClean ? "clean" : "check the lines flagged with !") << "\n";
    }
    if (!report.Finish())
        return CannotWrite(report, err);
    return status;
}

void WriteTailText(const TailPreview &preview, std::ostream &out)
{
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
    if (!preview.text.empty() && (preview.text.back() == ' ' || preview.text.back() == '\t'))
        out << "note: the text ends with a blank or TAB, which is part of it\n";
    if (preview.text.find('"') != std::string::npos)
        out << "note: double quotes are part of the text; nothing is unquoted\n";
}

int ReportTail(const std::string &commandLine, bool json, std::ostream &out, std::ostream &err)
{
    Report report{out};
    const TailPreview preview = PreviewCommandLine(commandLine);
    if (json) {
        const ordered_json document = {{"commandLine", TextJson(commandLine)},
                                       {"tail", TextJson(preview.tail)},
                                       {"job", JobName(preview.job)},
                                       {"text", TextJson(preview.text)}};
        out << document.dump(2) << "\n";
    } else {
        WriteTailText(preview, out);
    }
    return report.Finish() ? kClean : CannotWrite(report, err);
}

void WriteWalkItemText(const WalkItem &item, std::ostream &out)
{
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
    case WalkStep::TooLong:
        if (item.newName.empty())
            out << "not listed   " << (item.path.empty() ? "the folder itself" : MakeVisible(item.path))
                << " (its path would not fit in Kestrin's 512 bytes)\n";
        else
            out << "not renamed  " << MakeVisible(item.path) << " -> " << MakeVisible(item.newName)
                << " (the new path would not fit in Kestrin's 512 bytes)\n";
        break;
    }
}

int ReportWalk(const std::string &folder, const std::string &kestrinFolder, bool json,
               std::ostream &out, std::ostream &err)
{
    Report report{out};
    long long items = 0, renames = 0, refused = 0, tooLong = 0;
    const bool listed = PreviewWalk(folder, kestrinFolder, [&](const WalkItem &item) {
        if (json && items == 0)
            out << "{\n  \"folder\": " << TextJson(folder).dump() << ",\n  \"items\": [";
        renames += item.step == WalkStep::Rename;
        refused += item.step == WalkStep::Refused;
        tooLong += item.step == WalkStep::TooLong;
        if (json) {
            ordered_json i = {{"step", StepName(item.step)}, {"path", TextJson(item.path)}};
            if (!item.newName.empty())
                i["newName"] = TextJson(item.newName);
            out << (items == 0 ? "\n    " : ",\n    ") << i.dump();
        } else {
            WriteWalkItemText(item, out);
        }
        ++items;
        return report.Good();
    });
    if (!listed) {
        err << "kestrin-preview: " << MakeVisible(folder) << ": cannot be listed as a folder\n";
        return kCannotRun;
    }
    if (!report.Good())
        return CannotWrite(report, err);
    if (json) {
        if (items == 0)
            out << "{\n  \"folder\": " << TextJson(folder).dump() << ",\n  \"items\": [],\n";
        else
            out << "\n  ],\n";
        const ordered_json summary = {{"renames", renames}, {"refused", refused}, {"tooLong", tooLong}};
        out << "  \"summary\": " << summary.dump() << "\n}\n";
    } else {
        out << "summary: " << renames << " renames, " << refused << " refused";
        if (tooLong > 0)
            out << ", " << tooLong << " paths too long";
        out << "\n";
    }
    return report.Finish() ? kClean : CannotWrite(report, err);
}

}  // namespace

int RunPreview(int argc, const char *const *argv, std::ostream &out, std::ostream &err)
{
    CLI::App app{"kestrin-preview: see what Kestrin will do before it does it. "
                 "Changes nothing on disk."};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("kestrin-preview ") + KESTRIN_VERSION);
    bool json = false;
    app.add_flag("--json", json, "Write the report as JSON, for scripts");

    std::string listFile, commandLine, folder, kestrinFolder;
    CLI::App *list = app.add_subcommand(
        "list", "Read a copy list as Kestrin reads it; flag its traps. Exit status 1 when "
                "anything is flagged, 2 when the file cannot be read (a folder, a device, "
                "a read error, more than " + std::to_string(kListSizeLimit >> 20) + " MiB)");
    list->add_option("FILE", listFile, "The copy list")->required();
    CLI::App *tail = app.add_subcommand(
        "tail", "Show the job a Kestrin command line selects and the exact text it receives");
    tail->add_option("COMMAND_LINE", commandLine,
                     "The whole command line, program name first, in one argument")->required();
    CLI::App *walk = app.add_subcommand(
        "walk", "Show the renames a folder command would make below FOLDER");
    walk->add_option("FOLDER", folder, "The folder to walk")->required();
    walk->add_option("--kestrin-folder", kestrinFolder,
                     "The folder as Kestrin's command line will name it (default: FOLDER); "
                     "paths are measured from it against Kestrin's 512-byte limit");
    for (CLI::App *command : {list, tail, walk})
        command->add_flag("--json", json, "Write the report as JSON, for scripts");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        out << app.help();
        return kClean;
    } catch (const CLI::CallForVersion &e) {
        out << e.what() << "\n";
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
        return ReportTail(commandLine, json, out, err);
    return ReportWalk(folder, walk->count("--kestrin-folder") ? kestrinFolder : folder, json, out, err);
}
