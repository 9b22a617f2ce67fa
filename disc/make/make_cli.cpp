/*
 * Runs kestrin-disc's make command. ParseOptions fills Options. RunMake then refuses an image that
 * would land in the staging folder, walks the staging folder, fixes the disc time and asks
 * PlanDisc for a plan, stopping at the first stage that reports problems. A dry run reports the
 * plan as text or JSON. Otherwise MakeImage writes the image through ImageFile and WriteDiscImage,
 * reports, and commits the file only once the report has reached out. A report that cannot be
 * delivered turns a run that would have succeeded into exit status 2.
 */
#include "make_cli.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "code_page.h"
#include "disc_plan.h"
#include "install_list.h"
#include "iso_image.h"
#include "json_members.h"
#include "list_preview.h"
#include "list_report.h"
#include "kit_files.h"
#include "report_output.h"
#include "visible_text.h"

namespace {

using nlohmann::ordered_json;

// The only two statuses a run returns. 0 means an image was written, or a plan, help or version
// was shown. 2 means anything was refused, including a report that could not be delivered.
const int kWritten = 0;
const int kRefused = 2;

// codePage defaults to 1252; it goes to the planner and turns install paths and the autorun text
// back into UTF-8 for reports. image may stay empty only with dryRun, which ParseOptions enforces.
struct Options {
    std::string staging, image, installRoot, label, programs;  // programs: empty for the default
    int codePage = 1252;
    bool noAutorun = false, dryRun = false, json = false, quiet = false;
};

// A message as one line: a control character in a name (a line feed, a
// TAB) shown as the preview shows it, <LF>, <TAB>; other bytes as they are.
std::string OneLine(const std::string &message)
{
    // The cast to unsigned char keeps bytes 0x80 and above from counting as control characters,
    // since they are negative as plain char on most platforms, so UTF-8 names pass through
    // unchanged.
    std::string line;
    for (char c : message) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            line += MakeVisible(std::string(1, c));
        else
            line += c;
    }
    return line;
}

// Which time the disc records, and where it came from.
std::string DiscTimeLine(const DiscTime &time)
{
    // The bracketed note tells which source ReadDiscTime used: fromEpoch true for
    // SOURCE_DATE_EPOCH, false for this run's clock.
    return DiscTimeText(time.seconds) +
           (time.fromEpoch ? " (SOURCE_DATE_EPOCH; staged files newer than it are recorded with it)"
                           : " (this run's; staged files keep their own times)");
}

// The same disc time for JSON: the raw seconds, the UTC text from DiscTimeText, and "from" naming
// SOURCE_DATE_EPOCH or run.
ordered_json DiscTimeJson(const DiscTime &time)
{
    return {{"seconds", time.seconds}, {"utc", DiscTimeText(time.seconds)},
            {"from", time.fromEpoch ? "SOURCE_DATE_EPOCH" : "run"}};
}

void ReportPlanText(const Options &options, const DiscPlan &plan, std::ostream &out)
{
    const int cp = options.codePage;
    out << "Disc of " << options.staging << ", installing to " << options.installRoot << " (code page "
        << cp << "), volume " << plan.volumeId << "\n";
    out << "Disc time: " << DiscTimeLine(plan.time) << "\n\n";
    out << "Staged path -> disc path -> install path\n";
    for (const PlannedItem &item : plan.items) {
        out << "  " << item.stagedPath << (item.folder ? "/" : "") << " -> " << item.discPath
            << (item.folder ? "\\" : "");
        if (!item.folder)
            out << " -> " << CodePageToUtf8(item.installPath, cp);
        out << "\n";
    }
    out << "\nIn the disc's root: ";
    // The separator is chosen by address, not by value, so only the true last element ends the
    // line even when two names are equal: {"A", "B"} prints "A, B" and a newline.
    for (const std::string &name : plan.kitFiles)
        out << name << (&name == &plan.kitFiles.back() ? "\n" : ", ");

    // The entries are gathered into a string because AppendEntryText appends to one, then written
    // out in a single piece.
    std::string list = "\n" + std::string(kInstallListName) + " as Kestrin reads it:\n";
    for (const EntryPreview &entry : plan.listEntries)
        AppendEntryText(list, entry);
    out << list << Counted(static_cast<long long>(plan.listEntries.size()), "entry", "entries")
        << ", clean: each reads back as written\n";
    // An empty autorun text means the plan carries none, and the section is left out.
    if (!plan.autorun.empty())
        out << "\n" << kAutorunName << ":\n" << CodePageToUtf8(plan.autorun, cp);
}

// JSON members for the plan. A dry run uses them alone, and MakeImage adds a "written" member.
// Folder items carry no install path or size, and image is null in a dry run, where none is
// written.
std::vector<JsonMember> PlanJson(const Options &options, const DiscPlan &plan)
{
    const int cp = options.codePage;
    ordered_json items = ordered_json::array();
    for (const PlannedItem &item : plan.items) {
        ordered_json i = {{"staged", item.stagedPath}, {"folder", item.folder}, {"disc", item.discPath}};
        if (!item.folder) {
            i["install"] = CodePageToUtf8(item.installPath, cp);
            i["size"] = item.size;
        }
        items.push_back(i);
    }
    // The list's entries as the preview's renderer writes them, one a line.
    std::string list = "[";
    // Entries are joined by hand into the text of a JSON array and handed over as text. No entries
    // give "[]"; entries A and B give "[\n  A,\n  B\n]".
    for (const EntryPreview &entry : plan.listEntries) {
        list += &entry == &plan.listEntries.front() ? "\n  " : ",\n  ";
        AppendEntryJson(list, entry);
    }
    list += plan.listEntries.empty() ? "]" : "\n]";
    return {ValueMember("staging", options.staging),
            ValueMember("image", options.dryRun ? ordered_json() : ordered_json(options.image)),
            ValueMember("installRoot", options.installRoot),
            ValueMember("codePage", cp),
            ValueMember("volumeId", plan.volumeId),
            ValueMember("discTime", DiscTimeJson(plan.time)),
            ValueMember("items", items),
            ValueMember("kitFiles", plan.kitFiles),
            TextMember("installList", list),
            ValueMember("autorun", CodePageToUtf8(plan.autorun, cp))};
}

// Progress on standard error, at most once a second.
class ProgressLine {
public:
    // The clock starts at construction, so the first line comes no sooner than a second after the
    // writer begins; files_ is only echoed in the message.
    ProgressLine(std::ostream &err, size_t files) : err_(err), files_(files), last_(Clock::now()) {}
    void operator()(uint64_t written, uint64_t total)
    {
        const auto now = Clock::now();
        // Calls within a second of the last line are dropped unless they report the end, so a long
        // write prints about one line per second.
        if (now - last_ < std::chrono::seconds(1) && written < total)
            return;
        // An image written in half a second gives no line at all. One taking three seconds gives
        // lines near 1 s and 2 s, then the final total.
        if (written == total && !shown_)
            return;  // done within a second: nothing to tell
        last_ = now;
        shown_ = true;
        // Sizes are whole MiB by integer division: 1,500,000 bytes of 3,000,000 shows as 1 of 2
        // MB.
        err_ << "kestrin-disc: writing " << files_ << " files: " << written / (1024 * 1024) << " of "
             << total / (1024 * 1024) << " MB of the image written\n";
    }

private:
    using Clock = std::chrono::steady_clock;
    std::ostream &err_;
    size_t files_;
    Clock::time_point last_;
    bool shown_ = false;
};

// Whether path, once written, would be found below folder (both taken with
// their links resolved, so that no spelling of either hides it).
bool LiesInside(const std::string &path, const std::string &folder)
{
    // weakly_canonical resolves the part of a path that exists and normalises the rest, so an
    // image not yet written can still be compared.
    std::error_code innerError, outerError;
    const std::filesystem::path inner = std::filesystem::weakly_canonical(path, innerError);
    const std::filesystem::path outer = std::filesystem::weakly_canonical(folder, outerError);
    // When either path cannot be resolved, the image is not treated as inside, and the run goes on
    // to the walk.
    if (innerError || outerError)
        return false;
    // Inside means every component of the folder matches the start of the image path. Folder /s
    // holds /s/x.iso, while /s2/x.iso differs at the second component ("s" against "s2") and does
    // not.
    const auto mismatch = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return mismatch.first == outer.end();
}

// Staged names need not be UTF-8 (such a name is itself refused): the JSON
// shows their bad bytes as U+FFFD rather than failing.
std::string JsonText(const std::vector<JsonMember> &report)
{
    // Two-space indentation and a closing newline, shared by every JSON report the command writes.
    return JsonObjectText(report, 2) + "\n";
}

// Whether the report reached its reader; a report that did not is a
// failure of the run.
bool Reported(std::ostream &out, std::ostream &err)
{
    // When out did not take the report, TellCannotWrite describes the failure on err under the
    // program's name.
    ReportOutput output{out};
    if (output.Finish())
        return true;
    TellCannotWrite("kestrin-disc", output, err);
    return false;
}

// Keeps status only if the report arrived: even a help text that could not be written ends with 2.
int Finish(std::ostream &out, std::ostream &err, int status)
{
    return Reported(out, err) ? status : kRefused;
}

// Problems always go to err, one line each, with control characters made visible. With --json, out
// also gets an object holding the problems and status 2. Otherwise a closing line says the run was
// refused, adding "no image written" except in a dry run.
int Refuse(const Options &options, const std::vector<std::string> &problems, std::ostream &out,
           std::ostream &err)
{
    for (const std::string &problem : problems)
        err << "kestrin-disc: " << OneLine(problem) << "\n";
    if (options.json)
        out << JsonText({{"problems", problems}, {"status", kRefused}});
    else
        err << "kestrin-disc: refused" << (options.dryRun ? "" : "; no image written") << "\n";
    return Finish(out, err, kRefused);
}

// Writes the image under no name, reports it, and only then puts it at
// IMAGE: any failure before leaves IMAGE as it was.
int MakeImage(const Options &options, const DiscPlan &plan, const DiscSeams &seams, std::ostream &out,
              std::ostream &err)
{
    // Counts non-folder items as files and sums every item's size, for the progress line and the
    // summary; the comma makes both steps run for each item.
    size_t files = 0;
    uint64_t bytes = 0;
    for (const PlannedItem &item : plan.items)
        files += !item.folder, bytes += item.size;
    ImageFile file(options.image, seams.naming);
    // A negative fd means ImageFile opened nothing, and its problem() becomes the refusal.
    if (file.fd() < 0)
        return Refuse(options, {file.problem()}, out, err);
    ProgressLine progress(err, files);
    // With --quiet the callback still runs on each progress report but prints nothing, so err
    // stays silent while writing.
    const std::vector<std::string> problems = WriteDiscImage(
        plan, {options.staging, options.programs}, file.fd(), options.image,
        [&](uint64_t written, uint64_t total) {
            if (!options.quiet)
                progress(written, total);
        },
        seams.reading);
    // Any problem from the writer refuses the run before any report or commit.
    if (!problems.empty())
        return Refuse(options, problems, out, err);

    // --json prints the plan plus the written counts even under --quiet; --quiet silences only the
    // text summary.
    if (options.json) {
        std::vector<JsonMember> report = PlanJson(options, plan);
        report.push_back(ValueMember("written", {{"files", files}, {"bytes", bytes}}));
        out << JsonText(report);
    } else if (!options.quiet) {
        out << "kestrin-disc: wrote " << OneLine(options.image) << ": " << files << " files (" << bytes
            << " bytes) to install to " << OneLine(options.installRoot) << ", volume " << plan.volumeId
            << ", dated " << DiscTimeLine(plan.time) << "\n";
    }
    // The report must reach out before Commit, so a file at IMAGE never comes from a run that
    // failed to report.
    if (!Reported(out, err))
        return kRefused;
    // Commit returns an empty string on success, otherwise why the image could not be put at
    // IMAGE. The summary is already printed by then, but the status is 2.
    const std::string why = file.Commit();
    if (!why.empty()) {
        err << "kestrin-disc: " << OneLine(why) << "\n";
        return kRefused;
    }
    return kWritten;
}

// Reads the command line into options. Returns -1 to go on, else the exit
// status of a run that ends here: help, the version, or a bad argument.
int ParseOptions(int argc, const char *const *argv, Options *options, std::ostream &out, std::ostream &err)
{
    CLI::App app{"kestrin-disc: make a disc image that installs a staging folder with Kestrin.", "kestrin-disc"};
    app.add_option("STAGING", options->staging, "The folder laid out as the files are to be installed")
        ->required();
    // IMAGE is optional to CLI11 because --dry-run needs none; its requirement is checked by hand
    // after parsing.
    app.add_option("IMAGE", options->image, "The image file to write (not needed with --dry-run)");
    app.add_option("--install-to", options->installRoot,
                   "The install root on the user's machine, such as C:\\ORVALON")
        ->required();
    app.add_option("--label", options->label, "The volume label (default: the last folder of the root)");
    app.add_option("--programs", options->programs,
                   "The folder with Kestrin.exe, Tandel.exe and Home.exe (default: "
                   "../share/kestrin/programs beside this program, else a build tree's build/i686/bin)");
    app.add_flag("--no-autorun", options->noAutorun, "Leave AUTORUN.INF out");
    app.add_option("--code-page", options->codePage, "The Windows ANSI code page of the names")
        ->capture_default_str();
    app.add_flag("--dry-run", options->dryRun, "Show the plan and the list's preview; write nothing");
    app.add_flag("--json", options->json, "Write the report as JSON, for scripts");
    app.add_flag("--quiet", options->quiet, "No progress and no summary");
    app.set_version_flag("--version", std::string("kestrin-disc ") + KESTRIN_VERSION);
    app.footer("kestrin-disc check IMAGE ...: show what a finished image installs, and flag what goes "
               "wrong (kestrin-disc check --help).\n"
               "kestrin-disc try IMAGE ...: run the image's menu under Wine and compare what lands with "
               "check (kestrin-disc try --help).");
    try {
        app.parse(argc, argv);
        // Throwing RequiredError sends a missing IMAGE through the same ParseError handler as
        // CLI11's own errors, giving the same message form and status 2.
        if (options->image.empty() && !options->dryRun)
            throw CLI::RequiredError("IMAGE");
    } catch (const CLI::CallForVersion &e) {
        // CallForVersion is caught first because CLI11 derives it from ParseError; the version
        // text goes to out with status 0.
        out << e.what() << "\n";
        return Finish(out, err, kWritten);
    } catch (const CLI::ParseError &e) {
        // An exit code of 0 marks a help request, which CLI11 also signals with a ParseError; the
        // help goes to out.
        if (e.get_exit_code() == 0) {
            out << app.help();
            return Finish(out, err, kWritten);
        }
        err << "kestrin-disc: " << e.what() << "\nRun 'kestrin-disc --help' for the options.\n";
        return kRefused;
    }
    // -1 tells RunMake to go on; 0 and 2 are returned by it as they are.
    return -1;
}

}  // namespace

int RunMake(int argc, const char *const *argv, std::ostream &out, std::ostream &err, const DiscSeams &seams)
{
    Options options;
    const int ended = ParseOptions(argc, argv, &options, out, err);
    if (ended >= 0)
        return ended;
    // The check needs a named image, so a dry run without IMAGE skips it; it comes before the
    // walk, so a refused path reads nothing.
    if (!options.image.empty() && LiesInside(options.image, options.staging))
        return Refuse(options, {options.image + ": lies inside the staging folder, so the next disc "
                                                "would carry it; write the image elsewhere"},
                      out, err);
    const StagingWalk walk = WalkStaging(options.staging);
    if (!walk.problems.empty())
        return Refuse(options, walk.problems, out, err);
    // The last member, the disc time, starts empty for ReadDiscTime to fill; autorun is on unless
    // --no-autorun is given.
    DiscSettings settings{options.installRoot, options.label, options.codePage, !options.noAutorun, {}};
    std::string problem;
    // std::getenv gives null when SOURCE_DATE_EPOCH is unset; the current time is passed
    // alongside, and a value ReadDiscTime rejects becomes the single problem.
    if (!ReadDiscTime(std::getenv("SOURCE_DATE_EPOCH"), static_cast<int64_t>(std::time(nullptr)),
                      &settings.time, &problem))
        return Refuse(options, {problem}, out, err);
    const DiscPlan plan = PlanDisc(walk.items, settings);
    if (!plan.problems.empty())
        return Refuse(options, plan.problems, out, err);
    // Notes are not problems: they go to err and the run goes on, and --quiet hides them.
    if (!options.quiet)
        for (const std::string &note : plan.notes)
            err << "kestrin-disc: note: " << OneLine(note) << "\n";

    // A dry run ends here with the plan report, before the programs folder is looked for or any
    // image file is opened.
    if (options.dryRun) {
        if (options.json)
            out << JsonText(PlanJson(options, plan));
        else
            ReportPlanText(options, plan, out);
        return Finish(out, err, kWritten);
    }

    // Only a write needs the programs, so the default folder is resolved here and never for a dry
    // run.
    if (options.programs.empty())
        options.programs = DefaultProgramsFolder();
    return MakeImage(options, plan, seams, out, err);
}
