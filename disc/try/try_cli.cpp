#include "try_cli.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "disc_try.h"
#include "install_tree.h"
#include "try_host.h"

namespace {

const int kCannotRun = 2;

struct TryOptions {
    std::string image, landedTree;
    bool json = false;
};

// Why the try cannot go on; empty while it can.
using Problem = std::string;

std::string ReadAll(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// check's simulation as a tree, and its report, which names the menu.
Problem RunCheck(const std::string &image, const std::string &work, std::vector<MenuRun> *runs, bool *interrupted)
{
    const int status = RunChild({SelfExecutable(), "check", image, "--json", "--install-tree", work + "/expected"},
                                work + "/check.json", interrupted);
    if (status != 0 && status != 1)
        return "kestrin-disc check could not read the image (exit status " + std::to_string(status) + ")";
    *runs = MenuRunsFromCheck(ReadAll(work + "/check.json"));
    if (runs->empty())
        return "the disc's AUTORUN.INF starts nothing to try";
    return "";
}

// The disc's files as Windows shows them, for Wine's drive D:.
Problem ExtractDisc(const std::string &image, const std::string &work, bool *interrupted)
{
    const int status = RunChild({"sh", "-c", "exec xorriso -osirrox on -indev \"$0\" -extract / \"$1\" 2>&1",
                                 image, work + "/disc"},
                                work + "/xorriso.log", interrupted);
    if (status == 0)
        return "";
    return "xorriso could not extract the disc (is it installed?):\n" + ReadAll(work + "/xorriso.log");
}

Problem ChooseWine(const std::string &disc, std::vector<MenuRun> *runs)
{
    for (MenuRun &run : *runs) {
        const std::string program = FindCaseless(disc, run.program);
        run.bits = program.empty() ? 0 : ProgramBits(ReadFileStart(program, 4096));
        if (run.bits == 0)
            return run.program + " is not on the disc as a 32- or 64-bit Windows program";
    }
    return "";
}

Problem RunUnderWine(const std::string &work, std::vector<MenuRun> &runs, bool *interrupted)
{
    const std::string script = FindKitFile("try-disc.sh", "../scripts/try-disc.sh");
    const std::string recorder = FindKitFile("recorder.exe", "x86_64/test-bin/test-recorder.exe");
    const std::string starter = FindKitFile("starter.exe", "x86_64/test-bin/try-starter.exe");
    if (script.empty() || recorder.empty() || starter.empty())
        return "the kit is incomplete: try-disc.sh, recorder.exe or starter.exe is missing beside kestrin-disc";
    std::string drives;
    for (const std::string &letter : OtherDrives(FoldersIn(work + "/expected")))
        drives += letter + " ";
    std::vector<std::string> argv = {"bash", script, work + "/disc", work + "/wine", recorder, starter, drives, "--"};
    for (const MenuRun &run : runs)
        argv.insert(argv.end(), {run.kind, std::to_string(run.bits), run.program, run.commandLine});
    const int status = RunChild(argv, "", interrupted);
    if (status == 2)
        return "Wine cannot run here";
    if (status != 0)
        return "the run under Wine failed (exit status " + std::to_string(status) + ")";
    std::istringstream lines(ReadAll(work + "/wine/runs.txt"));
    std::string line;
    for (MenuRun &run : runs)
        if (std::getline(lines, line) && line.rfind('\t') != std::string::npos)
            run.exitCode = std::stoi(line.substr(line.rfind('\t') + 1));
    return "";
}

TryReport Compare(const std::string &image, const std::string &work, std::vector<MenuRun> runs)
{
    TryReport report{image, std::move(runs)};
    const std::string expected = work + "/expected/", landed = work + "/wine/landed/";
    report.landed = FilesBelow(landed);
    report.differences = CompareTrees(FilesBelow(expected), report.landed, [&](const std::string &a, const std::string &b) {
        return SameFileBytes(expected + a, landed + b);
    });
    for (const std::string &record : FilesBelow(work + "/wine/opened"))
        report.opened.push_back(ReadOpenedRecord(ReadAll(work + "/wine/opened/" + record)));
    return report;
}

}  // namespace

int RunTry(int argc, const char *const *argv, std::ostream &out, std::ostream &err)
{
    TryOptions options;
    CLI::App app{"kestrin-disc try: run a disc's menu under Wine, with the disc as drive D:, and compare what "
                 "its install leaves with what check simulates.",
                 "kestrin-disc try"};
    app.add_option("IMAGE", options.image, "The ISO 9660 image to try")->required();
    app.add_option("--landed-tree", options.landedTree,
                   "Copy the files the install made into this new or empty folder, a folder a drive (DIR/C/...)");
    app.add_flag("--json", options.json, "Write the report as JSON, for scripts");
    try {
        app.parse(argc - 1, argv + 1);
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() == 0) {
            out << app.help();
            return 0;
        }
        err << "kestrin-disc try: " << e.what() << "\nRun 'kestrin-disc try --help' for the options.\n";
        return kCannotRun;
    }
    if (!options.landedTree.empty()) {
        const std::string problem = InstallTreeFolderProblem(options.landedTree);
        if (!problem.empty()) {
            err << "kestrin-disc try: " << problem << "\n";
            return kCannotRun;
        }
    }

    const TemporaryFolder work;
    bool interrupted = false;
    std::vector<MenuRun> runs;
    Problem problem = RunCheck(options.image, work.path(), &runs, &interrupted);
    if (problem.empty())
        problem = ExtractDisc(options.image, work.path(), &interrupted);
    if (problem.empty())
        problem = ChooseWine(work.path() + "/disc", &runs);
    if (problem.empty())
        problem = RunUnderWine(work.path(), runs, &interrupted);
    if (interrupted)
        problem = "interrupted";
    if (!problem.empty()) {
        err << "kestrin-disc try: " << options.image << ": " << problem << "\n";
        return kCannotRun;
    }
    const TryReport report = Compare(options.image, work.path(), std::move(runs));
    if (!options.landedTree.empty()) {
        problem = CopyTree(work.path() + "/wine/landed", options.landedTree);
        if (!problem.empty()) {
            err << "kestrin-disc try: " << problem << "\n";
            return kCannotRun;
        }
    }
    if (options.json)
        WriteTryJson(out, report);
    else
        WriteTryText(out, report);
    return report.Status();
}
