/*
 * Parses kestrin-preview's arguments with CLI11 and runs the one subcommand given, list, tail or
 * walk, with the report going to out and errors to err. list and walk stream their reports: each
 * entry or item goes to a renderer as it is produced, and the producer stops as soon as a write
 * fails. tail builds its short report whole in one string. Every path ends in an exit status: 0
 * clean, 1 when a list has anything flagged, and 2 when input cannot be read, output cannot be
 * written or the arguments are bad.
 */
#include "preview_cli.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "folder_listing.h"
#include "list_file.h"
#include "list_report.h"
#include "report_output.h"
#include "tail_preview.h"
#include "visible_text.h"
#include "walk_report.h"

namespace {

// Exit statuses.
const int kClean = 0;
const int kFlagged = 1;
const int kCannotRun = 2;  // input not readable, report not writable, or bad arguments

// The report could not be written: the one message for every command.
int CannotWrite(const ReportOutput &output, std::ostream &err)
{
    TellCannotWrite("kestrin-preview", output, err);
    return kCannotRun;
}

int CannotRead(const std::string &path, const std::string &why, std::ostream &err)
{
    err << "kestrin-preview: " << MakeVisible(path) << ": " << why << "\n";
    return kCannotRun;
}

// The order is fixed: Begin first, then each entry counted and rendered as it is read, and End
// only after reading finished with no read or write error. The callback returns output.Good(), so
// a failed write stops the reader early.
int ReportList(const std::string &path, bool json, std::ostream &out, std::ostream &err)
{
    ListFile file;
    if (!OpenListFile(path, file))
        return CannotRead(path, file.error, err);
    ReportOutput output{out};
    const std::unique_ptr<ListReport> report = json ? MakeJsonListReport(out) : MakeTextListReport(out);
    ListTally tally;
    report->Begin(path);
    const ListEnd end = PreviewCopyList(ReadListFile, &file, [&](const EntryPreview &entry) {
        tally.Count(entry);
        report->Entry(entry);
        return output.Good();
    });
    // On a read error, the entries gathered so far are flushed so the partial report reaches out;
    // the run then ends with 2, and no tally is written.
    if (!file.error.empty()) {
        report->Flush();
        out.flush();
        return CannotRead(path, file.error, err);
    }
    // A failed write skips End, since the tally could not be written either.
    if (!output.Good())
        return CannotWrite(output, err);
    report->End(tally, end);
    if (!output.Finish())
        return CannotWrite(output, err);
    // 1 when any entry or the list itself has a trap.
    return tally.Flagged(end) ? kFlagged : kClean;
}

// tail's report is a few lines, so it is built whole and written once. It has no flagged status: 0
// unless the write fails.
int ReportTail(const std::string &commandLine, bool json, std::ostream &out, std::ostream &err)
{
    ReportOutput output{out};
    const TailPreview preview = PreviewCommandLine(commandLine);
    std::string report;
    if (json)
        AppendTailJson(report, preview);
    else
        AppendTailText(report, preview);
    out << report;
    return output.Finish() ? kClean : CannotWrite(output, err);
}

int ReportWalk(const std::string &folder, const std::string &kestrinFolder, bool json,
               std::ostream &out, std::ostream &err)
{
    ReportOutput output{out};
    const std::unique_ptr<WalkReport> report = json ? MakeJsonWalkReport(out) : MakeTextWalkReport(out);
    WalkTally tally;
    report->Begin(folder);
    const bool listed = PreviewWalk(folder, kestrinFolder, {ListFolder, kPathSeparator},
                                    [&](const WalkItem &item) {
                                        tally.Count(item);
                                        report->Item(item);
                                        return output.Good();
                                    });
    // A folder that cannot be listed ends the run with 2 and without End.
    if (!listed)
        return CannotRead(folder, "cannot be listed as a folder", err);
    if (!output.Good())
        return CannotWrite(output, err);
    report->End(tally);
    return output.Finish() ? kClean : CannotWrite(output, err);
}

}  // namespace

int RunPreview(int argc, const char *const *argv, std::ostream &out, std::ostream &err)
{
    // Named, so that the help shows the program's name, not the path it was
    // started by.
    CLI::App app{"kestrin-preview: see what Kestrin will do before it does it. "
                 "Changes nothing on disk.",
                 "kestrin-preview"};
    // Exactly one subcommand is required; none, or two, is a parse error and gives status 2.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("kestrin-preview ") + KESTRIN_VERSION);
    bool json = false;
    // --json is registered on the app and again on each subcommand with the same variable, so it
    // is accepted before or after the subcommand name.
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
        // Any other parse outcome with exit code 0 counts as a request for help. The help shown is
        // the parsed subcommand's, if there is one, and the whole app's otherwise.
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
    // Neither list nor tail was parsed, so walk was, since exactly one is required. Without
    // --kestrin-folder, the walked folder also stands for the folder Kestrin is given.
    return ReportWalk(folder, walk->count("--kestrin-folder") ? kestrinFolder : folder, json, out, err);
}
