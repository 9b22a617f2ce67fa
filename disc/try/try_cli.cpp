/*
 * Runs `kestrin-disc try`. It parses the options and reads the image to write the simulated
 * install and the disc's files into a temporary work folder. It then checks each menu program's
 * word size, runs the menu under Wine (inside bubblewrap unless --no-sandbox), compares what
 * landed with what was expected, and writes the report. Each step returns a Problem, and the next
 * runs only while it is empty, so the first problem ends the try with status 2. A signal guard is
 * set up before the work folder, and signals are checked between steps.
 */
#include "try_cli.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "disc_try.h"
#include "image_reader.h"
#include "install_tree.h"
#include "report_output.h"
#include "sandbox.h"
#include "try_host.h"

namespace {

// Status 2, kept apart from the report's 0 (agrees) and 1 (differs).
const int kCannotRun = 2;
// The code page the prefix's programs run in (LANG=C.UTF-8 gives 1252).
const int kCodePage = 1252;

struct TryOptions {
    std::string image, landedTree;
    bool json = false;
    bool noSandbox = false;
};

// Why the try cannot go on; empty while it can.
using Problem = std::string;

// A file that cannot be opened reads as empty.
std::string ReadAll(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// What check simulates, as files in work/expected; the disc's own files as
// Windows shows them in work/disc, for drive D:; the runs its menu makes.
// What is not written as on the disc is told in *notes.
Problem ReadDisc(const std::string &image, const std::string &work, std::vector<MenuRun> *runs,
                 std::vector<std::string> *notes)
{
    std::string why;
    const std::unique_ptr<DiscImage> disc = DiscImage::Open(image, &why);
    if (!disc)
        return why;
    // try needs only the menu and the machine the install leaves.
    QuietCheckSink quiet;
    // Every file is read through the image; QuietCheckSink keeps check's messages out of the
    // output.
    const DiscCheck check = CheckDisc(
        disc->tree(), [&](size_t node, std::string *bytes, std::string *problem) { return disc->ReadWhole(node, bytes, problem); },
        {}, kCodePage, quiet);
    *runs = MenuRunsOf(check.menu, kCodePage);
    if (runs->empty())
        return "the disc's AUTORUN.INF starts nothing to try";
    // The install's size is checked against the limit before anything is written. Each write runs
    // only if everything before it succeeded.
    Problem problem = InstallLimitProblem(check.InstallBytes(disc->tree()), kDefaultInstallLimit);
    if (problem.empty())
        problem = WriteInstallTree(work + "/expected", check.machine, *disc, kCodePage, notes);
    if (problem.empty())
        problem = WriteDiscTree(work + "/disc", *disc, notes);
    return problem;
}

// Each program is looked up in the disc folder ReadDisc wrote, and its first 4096 bytes decide 32
// or 64. The first program that is absent or neither ends the try.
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

// The kit's files, copied into work/kit: the sandbox sees nothing else of
// the host's but /usr.
Problem CopyKit(const std::string &work)
{
    const std::string kit = work + "/kit";
    const std::pair<const char *, const char *> files[] = {
        {"try-disc.sh", "../scripts/try-disc.sh"},
        {"wine-prefix.sh", "../scripts/wine-prefix.sh"},
        {"recorder.exe", "x86_64/test-bin/test-recorder.exe"},
        {"starter.exe", "x86_64/test-bin/try-starter.exe"},
    };
    Problem problem = MakeFolder(kit);
    // Each file is still looked for after an earlier failure, so a missing kit file is reported in
    // place of a folder or copy problem.
    for (const auto &[installed, inBuildTree] : files) {
        const std::string found = FindKitFile(installed, inBuildTree);
        if (found.empty())
            return std::string("the kit is incomplete: ") + installed + " is missing beside kestrin-disc";
        if (problem.empty())
            problem = CopyFile(found, kit + "/" + installed);
    }
    return problem;
}

// KESTRIN_WINE_TEMPLATE where it names a folder that is there; else empty.
std::string WineTemplate()
{
    const char *folder = std::getenv("KESTRIN_WINE_TEMPLATE");
    return folder && *folder && IsFolder(folder) ? folder : "";
}

// The environment the Wine half sees, and nothing else of the caller's.
std::vector<std::pair<std::string, std::string>> WineEnvironment(const std::string &work)
{
    std::vector<std::pair<std::string, std::string>> environment = {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                                                      {"HOME", work + "/home"},
                                                                      {"USER", UserName()},
                                                                      {"KESTRIN_WINE_ROOT_PARENT", work}};
    for (const char *name : {"WINE", "KESTRIN_TIME_SCALE"})
        if (const char *value = std::getenv(name))
            environment.emplace_back(name, value);
    if (!WineTemplate().empty())
        environment.emplace_back("KESTRIN_WINE_TEMPLATE", WineTemplate());
    return environment;
}

// The command that runs the Wine half: in the sandbox, unless told not to.
Problem WineCommand(const std::string &work, bool sandboxed, std::vector<std::string> *command,
                    bool *interrupted)
{
    // Without the sandbox, env adds only KESTRIN_WINE_ROOT_PARENT to the caller's environment.
    if (!sandboxed) {
        *command = {"env", "KESTRIN_WINE_ROOT_PARENT=" + work};
        return "";
    }
    // A template that is not there is not bound: bwrap would refuse to start.
    SandboxSetup setup{work, work + "/disc", work + "/etc", WineTemplate(), WineEnvironment(work)};
    // The made-up passwd and group and the home folder must exist before bwrap is run to bind and
    // use them.
    Problem problem = WriteMadeUpEtc(setup.madeUpEtc);
    if (problem.empty())
        problem = MakeFolder(work + "/home");
    if (!problem.empty())
        return problem;
    *command = SandboxCommand(ReadHostLayout(), setup);
    return SandboxProblem(*command, work, interrupted);
}

Problem RunUnderWine(const std::string &work, bool sandboxed, std::vector<MenuRun> &runs, bool *interrupted)
{
    std::vector<std::string> argv;
    Problem problem = CopyKit(work);
    if (problem.empty())
        problem = WineCommand(work, sandboxed, &argv, interrupted);
    if (!problem.empty())
        return problem;
    // Drive letters are passed as one space-separated argument, e.g. "E F ".
    std::string drives;
    for (const std::string &letter : OtherDrives(FoldersIn(work + "/expected")))
        drives += letter + " ";
    argv.insert(argv.end(), {"bash", work + "/kit/try-disc.sh", work + "/disc", work + "/wine",
                             work + "/kit/recorder.exe", work + "/kit/starter.exe", drives, "--"});
    // Four arguments per run follow "--": kind, bits, program and command line.
    for (const MenuRun &run : runs)
        argv.insert(argv.end(), {run.kind, std::to_string(run.bits), run.program, run.commandLine});
    const int status = RunChild(argv, "", interrupted);
    // Exit status 2 from the script means Wine is not available.
    if (status == 2)
        return "Wine cannot run here";
    if (status != 0)
        return "the run under Wine failed (exit status " + std::to_string(status) + ")";
    std::istringstream lines(ReadAll(work + "/wine/runs.txt"));
    std::string line;
    // runs.txt holds one line per run, in order, with the exit code after the last tab. A short or
    // missing file leaves later runs at -1.
    for (MenuRun &run : runs)
        if (std::getline(lines, line) && line.rfind('\t') != std::string::npos)
            run.exitCode = std::stoi(line.substr(line.rfind('\t') + 1));
    return "";
}

TryReport Compare(const std::string &image, const std::string &work, std::vector<MenuRun> runs)
{
    TryReport report{image};
    report.runs = std::move(runs);
    const std::string expected = work + "/expected/", landed = work + "/wine/landed/";
    report.landed = FilesBelow(landed);
    // Tree paths are relative to each root, so the lambda prefixes expected/ and wine/landed/
    // before comparing bytes.
    report.differences = CompareTrees(FilesBelow(expected), report.landed, [&](const std::string &a, const std::string &b) {
        return SameFileBytes(expected + a, landed + b);
    });
    // Each file below wine/opened is one start the shell was asked for.
    for (const std::string &record : FilesBelow(work + "/wine/opened"))
        report.opened.push_back(ReadOpenedRecord(ReadAll(work + "/wine/opened/" + record)));
    return report;
}

// Reads the command line into options; -1 to go on, else the status to end with.
int ParseOptions(int argc, const char *const *argv, TryOptions &options, std::ostream &out, std::ostream &err)
{
    CLI::App app{"kestrin-disc try: run a disc's menu under Wine, with the disc as drive D:, contained in a "
                 "sandbox, and compare what its install leaves with what check simulates.",
                 "kestrin-disc try"};
    app.add_option("IMAGE", options.image, "The disc image to try (UDF, Joliet or ISO 9660)")->required();
    app.add_option("--landed-tree", options.landedTree,
                   "Copy the files the install made into this new or empty folder, a folder a drive (DIR/C/...)");
    app.add_flag("--json", options.json, "Write the report as JSON, for scripts");
    app.add_flag("--no-sandbox", options.noSandbox,
                 "Run Wine without bubblewrap's sandbox: the disc's programs then get your rights, your files "
                 "and the network");
    try {
        app.parse(argc - 1, argv + 1);
    } catch (const CLI::ParseError &e) {
        // A parse error with exit code 0 is a help request; the help is printed and status 0
        // returned.
        if (e.get_exit_code() == 0) {
            out << app.help();
            return 0;
        }
        err << "kestrin-disc try: " << e.what() << "\nRun 'kestrin-disc try --help' for the options.\n";
        return kCannotRun;
    }
    // The landed-tree folder is checked before anything runs, so a bad destination fails before
    // the long Wine run.
    if (!options.landedTree.empty()) {
        const std::string problem = InstallTreeFolderProblem(options.landedTree);
        if (!problem.empty()) {
            err << "kestrin-disc try: " << problem << "\n";
            return kCannotRun;
        }
    }
    return -1;
}

}  // namespace

int RunTry(int argc, const char *const *argv, std::ostream &out, std::ostream &err)
{
    TryOptions options;
    const int parsed = ParseOptions(argc, argv, options, out, err);
    if (parsed >= 0)
        return parsed;
    if (options.noSandbox)
        err << "kestrin-disc: warning: --no-sandbox: the disc's programs run with your rights; they can "
               "read and change your files and use the network\n";

    // An INT, TERM or HUP from here on ends the try through its clean-up.
    const SignalGuard signals;
    const TemporaryFolder work;
    bool interrupted = false;
    std::vector<MenuRun> runs;
    std::vector<std::string> notes;
    Problem problem = ReadDisc(options.image, work.path(), &runs, &notes);
    // The try is then not of the disc as it is: never passed in silence.
    for (const std::string &note : notes)
        err << "kestrin-disc try: " << options.image << ": " << note << "\n";
    // A signal caught while the disc was read skips the remaining steps.
    if (problem.empty() && !(interrupted = signals.Caught()))
        problem = ChooseWine(work.path() + "/disc", &runs);
    if (problem.empty() && !interrupted)
        problem = RunUnderWine(work.path(), !options.noSandbox, runs, &interrupted);
    // A signal caught at any point replaces any problem with "interrupted".
    if (interrupted || signals.Caught())
        problem = "interrupted";
    if (!problem.empty()) {
        err << "kestrin-disc try: " << options.image << ": " << problem << "\n";
        return kCannotRun;
    }
    TryReport report = Compare(options.image, work.path(), std::move(runs));
    report.contained = !options.noSandbox;
    // The landed files are copied only after the comparison has read them.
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
    ReportOutput output{out};
    // When Finish reports that the output could not be written, the try ends with status 2.
    if (!output.Finish()) {
        TellCannotWrite("kestrin-disc try", output, err);
        return kCannotRun;
    }
    // Notes make the status at least 1, so a disc not tried as it is never reports agreement with
    // 0.
    return notes.empty() ? report.Status() : std::max(report.Status(), 1);
}
