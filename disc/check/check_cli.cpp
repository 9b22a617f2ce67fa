/*
 * Runs the check command. It parses the options, opens the disc image, writes a text or JSON
 * report while the disc is checked, and can write what the install leaves into a folder.
 * ParseOptions checks the code page and the install-tree folder and converts the --list paths
 * before the image is opened. CheckImage runs the check, finishes the report, and only after that
 * applies the install limit and writes the tree. The exit status is one of the three constants
 * below.
 */
#include "check_cli.h"

#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "check_report.h"
#include "code_page.h"
#include "disc_check.h"
#include "image_reader.h"
#include "install_tree.h"
#include "report_output.h"

namespace {

// Exit statuses: nothing flagged, something flagged, or the run itself failed.
const int kClean = 0;
const int kFlagged = 1;
const int kFailed = 2;

struct CheckOptions {
    std::string image, installTree;
    std::vector<std::string> lists;  // UTF-8 as given; code-page bytes once converted
    // Used for the --list names, the AUTORUN.INF text and every name the reports print.
    int codePage = 1252;
    uint64_t installLimit = kDefaultInstallLimit;
    bool json = false;
};

// --list names are typed in UTF-8; Kestrin would see them in the code page.
bool ListsInCodePage(CheckOptions &options, std::ostream &err)
{
    for (std::string &list : options.lists) {
        std::string converted, problem;
        if (!ConvertToCodePage(list, options.codePage, &converted, &problem)) {
            err << "kestrin-disc check: --list " << list << ": " << problem << "\n";
            return false;
        }
        // Each name is replaced in place, so after a true return every list is in code-page bytes.
        // On a failure the names before it are already converted, but the run ends.
        list = converted;
    }
    return true;
}

// Not one of the exit statuses, so a caller can tell "carry on" apart from a status to end with.
const int kGoOn = -1;

// Reads the command line into options; kGoOn, or the status to end with.
int ParseOptions(int argc, const char *const *argv, CheckOptions &options, std::ostream &out, std::ostream &err)
{
    CLI::App app{"kestrin-disc check: show what a finished disc image installs, and flag what goes wrong.",
                 "kestrin-disc check"};
    app.add_option("IMAGE", options.image, "The disc image to check (UDF, Joliet or ISO 9660)")->required();
    app.add_option("--install-tree", options.installTree,
                   "Write what the install leaves into this new or empty folder, a folder a drive (DIR/C/...)");
    app.add_option("--install-limit", options.installLimit,
                   "With --install-tree: the most bytes the install may write there")
        ->capture_default_str();
    app.add_flag("--json", options.json, "Write the report as JSON, for scripts");
    app.add_option("--code-page", options.codePage, "The Windows ANSI code page of the names")
        ->capture_default_str();
    app.add_option("--list", options.lists, "Also check this copy list, a path from the disc's root");
    try {
        // argv[1] is "check", so CLI11 takes it as the program name and parses the options after
        // it.
        app.parse(argc - 1, argv + 1);
    } catch (const CLI::ParseError &e) {
        // CLI11 reports --help as a parse error with exit code 0: the help goes to out and the
        // status is clean.
        if (e.get_exit_code() == 0) {
            out << app.help();
            return kClean;
        }
        err << "kestrin-disc check: " << e.what() << "\nRun 'kestrin-disc check --help' for the options.\n";
        return kFailed;
    }
    if (!IsCodePageSupported(options.codePage)) {
        err << "kestrin-disc check: --code-page " << options.codePage << " is not a supported code page\n";
        return kFailed;
    }
    if (!options.installTree.empty()) {
        const std::string problem = InstallTreeFolderProblem(options.installTree);
        if (!problem.empty()) {
            err << "kestrin-disc check: " << problem << "\n";
            return kFailed;
        }
    }
    return ListsInCodePage(options, err) ? kGoOn : kFailed;
}

// The check of an image that could be read, its report, and the install tree.
int CheckImage(const CheckOptions &options, const DiscImage &image, std::ostream &out, std::ostream &err)
{
    const CheckedImage checked{options.image, &image.disc()};
    const std::unique_ptr<CheckReport> report = options.json ? MakeJsonCheckReport(out, checked, options.codePage)
                                                             : MakeTextCheckReport(out, checked, options.codePage);
    // The check reads a file's bytes by node through this lambda, which forwards to the image.
    const DiscCheck check = CheckDisc(
        image.tree(),
        [&](size_t node, std::string *bytes, std::string *problem) { return image.ReadWhole(node, bytes, problem); },
        options.lists, options.codePage, *report);
    report->End(check);
    ReportOutput output{out};
    // The report is finished before any install tree is written, so a failed write to out ends the
    // run with status 2 and leaves no tree.
    if (!output.Finish()) {
        TellCannotWrite("kestrin-disc check", output, err);
        return kFailed;
    }
    std::vector<std::string> notes;
    if (!options.installTree.empty()) {
        // The limit is tested first, and the tree is written only when the bytes the install
        // writes fit under it.
        std::string problem = InstallLimitProblem(check.InstallBytes(image.tree()), options.installLimit);
        if (problem.empty())
            problem = WriteInstallTree(options.installTree, check.machine, image, options.codePage, &notes);
        if (!problem.empty()) {
            err << "kestrin-disc check: " << problem << "\n";
            return kFailed;
        }
    }
    // A file not written as the install leaves it is flagged.
    for (const std::string &note : notes)
        err << "kestrin-disc check: --install-tree: " << note << "\n";
    // Notes from writing the tree make the status 1 even when the check itself flagged nothing.
    return check.Flagged() || !notes.empty() ? kFlagged : kClean;
}

}  // namespace

int RunCheck(int argc, const char *const *argv, std::ostream &out, std::ostream &err)
{
    CheckOptions options;
    const int parsed = ParseOptions(argc, argv, options, out, err);
    if (parsed != kGoOn)
        return parsed;
    std::string why;
    // An image that cannot be opened ends the run with its reason and status 2, before any report
    // begins.
    const std::unique_ptr<DiscImage> image = DiscImage::Open(options.image, &why);
    if (!image) {
        err << "kestrin-disc check: " << options.image << ": " << why << "\n";
        return kFailed;
    }
    return CheckImage(options, *image, out, err);
}
