#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../cases/command_lines.h"
#include "list_file.h"
#include "list_preview.h"
#include "list_report.h"
#include "preview_cli.h"
#include "tail_preview.h"
#include "visible_text.h"
#include "walk_preview.h"
#include "walk_report.h"

namespace fs = std::filesystem;

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

CliRun Preview(std::vector<std::string> args)
{
    // Started by a path, as a shell starts an installed program.
    args.insert(args.begin(), "/opt/tools/bin/kestrin-preview");
    std::vector<const char *> argv;
    for (const std::string &arg : args)
        argv.push_back(arg.c_str());
    std::ostringstream out, err;
    int status = RunPreview(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

class TempFolder {
public:
    TempFolder()
    {
        path_ = fs::temp_directory_path() /
                ("kestrin-preview-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path &path() const { return path_; }

    std::string Write(const std::string &name, const std::string &bytes) const
    {
        fs::path file = path_ / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

private:
    fs::path path_;
};

// Each trap once, and a clean list: the traps that `list --json` names, and
// its exit status.
TEST(PreviewList, FlagsEachTrapOfTheFormat)
{
    const struct {
        const char *what;
        std::string bytes;
        std::set<std::string> traps;
    } cases[] = {
        {"a clean list", "D\\A.TXT C:\\X\\A.TXT\r\nD\\B.TXT C:\\X\\Y\\B.TXT\r\n", {}},
        {"a line without a blank", "D\\A.TXT\nD\\B.TXT C:\\X\\B.TXT\n", {"line-without-blank"}},
        {"an empty line", "D\\A.TXT C:\\X\\A.TXT\n\nD\\B.TXT C:\\X\\B.TXT\n", {"empty-line"}},
        // The destination is the rest of the line: its "drive" is "D\A.TXT C".
        {"a leading blank", " D\\A.TXT C:\\X\\A.TXT\n",
         {"leading-blank", "relative-destination", "no-drive-root"}},
        // " C:\" names no drive, so X is made in the start folder.
        {"two blanks", "D\\A.TXT  C:\\X\\A.TXT\n",
         {"two-blanks", "relative-destination", "no-drive-root"}},
        {"a lone CR", "D\\A.TXT C:\\X\\A.TXT\rD\\B.TXT C:\\X\\B.TXT\n", {"lone-cr"}},
        {"a Ctrl-Z before the end", "D\\A.TXT C:\\X\\A.TXT\n\x1A" "D\\B.TXT C:\\X\\B.TXT\n",
         {"ctrl-z-before-end"}},
        {"a Ctrl-Z at the very end is fine", "D\\A.TXT C:\\X\\A.TXT\r\n\x1A", {}},
        {"line ends and blanks after a Ctrl-Z are fine", "D\\A.TXT C:\\X\\A.TXT\r\n\x1A\r\n \n\x1A", {}},
        {"a source cut at 259", std::string(259, 's') + " C:\\X\\A.TXT\n",
         {"source-cut", "two-blanks", "relative-destination", "no-drive-root"}},
        // Its line feed starts an entry that meets the end: nothing more happens.
        {"a destination cut at 259", "D\\A.TXT C:\\" + std::string(256, 'd') + "\n",
         {"destination-cut"}},
        {"a NUL byte", std::string("D\\A.TXT C:\\X\\A\0.TXT\n", 19), {"nul-byte"}},
        {"no destination", "D\\A.TXT C:\\X\\A.TXT\nD\\B.TXT", {"no-destination"}},
        {"a blank and no destination", "D\\A.TXT \nD\\B.TXT C:\\X\\B.TXT\n", {"no-destination"}},
        // What changes nothing that Kestrin does is not flagged.
        {"a trailing empty line", "D\\A.TXT C:\\X\\A.TXT\r\n\r\n", {}},
        {"trailing empty lines and blanks", "D\\A.TXT C:\\X\\A.TXT\n\n \n\n", {}},
        {"a line of blanks between entries", "D\\A.TXT C:\\X\\A.TXT\n  \nD\\B.TXT C:\\X\\B.TXT\n", {}},
        {"CR CR LF", "D\\A.TXT C:\\X\\A.TXT\r\r\nD\\B.TXT C:\\X\\B.TXT\r\r\n", {}},
        {"a CR at the very end", "D\\A.TXT C:\\X\\A.TXT\r", {}},
        {"a CR before a Ctrl-Z", "D\\A.TXT C:\\X\\A.TXT\r\x1A\x1A", {}},
        {"an empty file", "", {}},
        {"a relative destination", "D\\A.TXT SUB\\A.TXT\n", {"relative-destination"}},
        {"a network destination", "D\\A.TXT \\\\server\\share\\A.TXT\n", {"network-destination"}},
        {"a destination ending in a backslash", "D\\A.TXT C:\\X\\\n",
         {"destination-ends-with-backslash"}},
        {"doubled backslashes", "D\\A.TXT C:\\X\\\\Y\\A.TXT\n", {"doubled-backslashes"}},
    };
    TempFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string list = folder.Write("list.lst", c.bytes);
        EXPECT_EQ(PreviewCopyList(c.bytes).flagged(), !c.traps.empty());
        CliRun run = Preview({"list", "--json", list});
        ASSERT_TRUE(run.err.empty()) << run.err;
        nlohmann::json report = nlohmann::json::parse(run.out);
        std::set<std::string> traps;
        for (const auto &entry : report["entries"])
            for (const auto &trap : entry["traps"])
                traps.insert(trap["trap"].get<std::string>());
        for (const auto &trap : report["listTraps"])
            traps.insert(trap["trap"].get<std::string>());
        EXPECT_EQ(traps, c.traps);
        EXPECT_EQ(run.status, c.traps.empty() ? 0 : 1);
        EXPECT_EQ(report["summary"]["status"], run.status);
        EXPECT_EQ(Preview({"list", list}).status, run.status) << "text and JSON agree";
    }
}

// The entries are the very ones Kestrin reads: fields, the line each starts
// on, the folders made and whether a copy is attempted.
TEST(PreviewList, ShowsWhatEachEntryDoes)
{
    const ListPreview preview = PreviewCopyList(
        "DISK1\\VIEWER.EXE C:\\TOOLS\\VIEWER\\VIEWER.EXE\r\n"
        "noblank\r\n"
        "DISK1\\SETUP.INI C:\\\\SETUP.INI\r\n"
        "X C:\\A\\B\\\r\n");
    ASSERT_EQ(preview.entries.size(), 3u);
    const EntryPreview &first = preview.entries[0];
    EXPECT_EQ(first.line, 1);
    EXPECT_EQ(first.source, "DISK1\\VIEWER.EXE");
    EXPECT_EQ(first.driveRoot, "C:\\");
    EXPECT_EQ(first.folders, (std::vector<std::string>{"TOOLS", "VIEWER"}));
    EXPECT_EQ(first.copy, CopyOutcome::Attempted);

    const EntryPreview &swallowed = preview.entries[1];
    EXPECT_EQ(swallowed.line, 2);
    EXPECT_EQ(swallowed.source, "noblank\nDISK1\\SETUP.INI");
    EXPECT_EQ(swallowed.destination, "C:\\\\SETUP.INI");
    EXPECT_TRUE(swallowed.folders.empty());
    EXPECT_EQ(swallowed.copy, CopyOutcome::MustFail);

    const EntryPreview &last = preview.entries[2];
    EXPECT_EQ(last.line, 4);
    EXPECT_EQ(last.folders, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(last.copy, CopyOutcome::MustFail);
}

// The bytes that make a trap or end a line are seen at any offset in a run
// of text, and bytes just above them (0x1B) are text: the preview skips
// plain text several bytes at a time.
TEST(PreviewList, SeesEveryByteThatMattersWhereverItFalls)
{
    const struct {
        const char *what;
        std::string byte;
        std::vector<ListTrap> traps;  // of the first entry
        bool ctrlZBeforeEnd;
    } cases[] = {
        {"a NUL", std::string(1, '\0'), {ListTrap::NulByte}, false},
        {"a lone CR", "\r", {ListTrap::LoneCr}, false},
        {"an ESC, which is text", "\x1B", {}, false},
        {"a Ctrl-Z", "\x1A", {}, true},
    };
    for (const auto &c : cases) {
        for (size_t offset = 0; offset < 20; ++offset) {
            SCOPED_TRACE(std::string(c.what) + " after " + std::to_string(offset) + " bytes");
            const ListPreview preview = PreviewCopyList("D\\A.TXT C:\\X\\F" + std::string(offset, 'n') +
                                                        c.byte + "A.TXT\r\nD\\B.TXT C:\\X\\B.TXT\r\n");
            ASSERT_FALSE(preview.entries.empty());
            EXPECT_EQ(preview.entries[0].traps, c.traps);
            EXPECT_EQ(preview.end.ctrlZBeforeEnd, c.ctrlZBeforeEnd);
            if (!c.ctrlZBeforeEnd) {
                ASSERT_EQ(preview.entries.size(), 2u);
                EXPECT_EQ(preview.entries[1].line, 2);
            }
        }
    }
}

// The line an entry starts on, and the one a Ctrl-Z stands on, counted
// across Kestrin's 1,024-byte blocks.
TEST(PreviewList, NumbersLinesAcrossBlocks)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += "D\\A.TXT C:\\X\\A.TXT\r\n";  // 20 bytes a line: 6,000 in all
    bytes += "\n\nD\\B.TXT C:\\X\\B.TXT\n\x1A" "rest\n";
    const ListPreview preview = PreviewCopyList(bytes);
    ASSERT_EQ(preview.entries.size(), 301u);
    EXPECT_EQ(preview.entries[299].line, 300);
    EXPECT_EQ(preview.entries[300].line, 301);  // where its source starts: the empty lines
    EXPECT_TRUE(preview.end.ctrlZBeforeEnd);
    EXPECT_EQ(preview.end.ctrlZLine, 304);

    TempFolder folder;
    const std::string list = folder.Write("list.lst", bytes);
    const nlohmann::json report = nlohmann::json::parse(Preview({"list", "--json", list}).out);
    EXPECT_EQ(report.at("listTraps").at(0).at("line"), 304);
    const CliRun text = Preview({"list", list});
    EXPECT_NE(text.out.find("\nline 304: ! a Ctrl-Z ends the list"), std::string::npos) << text.out;
}

// The text report: each entry's line, both fields, its folders and its copy.
TEST(PreviewList, TextReportShowsEachEntry)
{
    TempFolder folder;
    const std::string list = folder.Write(
        "list.lst", "DISK1\\VIEWER.EXE C:\\TOOLS\\READ ME.TXT\r\nDISK1\\SETUP.INI SETUP.INI\r\n");
    const CliRun run = Preview({"list", list});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "line 1: [DISK1\\VIEWER.EXE] -> [C:\\TOOLS\\READ ME.TXT]\n"
              "  folders: from [C:\\] > [TOOLS]\n"
              "  copy: attempted\n"
              "line 2: [DISK1\\SETUP.INI] -> [SETUP.INI]\n"
              "  folders: none to make\n"
              "  copy: attempted\n"
              "  ! the destination does not start with a drive letter, a colon and a backslash: "
              "it resolves against the folder Kestrin is started in\n"
              "summary: 2 entries, 2 copies attempted, 1 entry flagged; check the lines flagged with !\n");
}

// The summary's counts, each with its noun in the number it needs.
TEST(PreviewList, SummaryCountsInTheRightNumber)
{
    const struct {
        const char *list, *summary;
    } cases[] = {
        {"A C:\\A\r\n", "summary: 1 entry, 1 copy attempted, 0 entries flagged; clean\n"},
        {"A C:\\A\r\nB SETUP.INI\r\n",
         "summary: 2 entries, 2 copies attempted, 1 entry flagged; check the lines flagged with !\n"},
        {"", "summary: 0 entries, 0 copies attempted, 0 entries flagged; clean\n"},
    };
    for (const auto &c : cases) {
        TempFolder folder;
        const CliRun run = Preview({"list", folder.Write("list.lst", c.list)});
        const size_t summary = run.out.rfind("summary: ");
        ASSERT_NE(summary, std::string::npos) << run.out;
        EXPECT_EQ(run.out.substr(summary), c.summary);
    }
}

// Every text in the JSON comes in both forms: bytes from 0x80 as <0xE9> and
// as the character of the same number, "<" doubled in the visible form.
TEST(PreviewList, JsonGivesEveryTextInBothForms)
{
    TempFolder folder;
    const std::string list = folder.Write("caf\xE9.lst", "D\\<\xE9.TXT C:\\\xE9t\xE9\\<a>\\F.TXT\n");
    const CliRun run = Preview({"--json", "list", list});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    const auto both = [](const nlohmann::json &text) {
        return text.at("visible").get<std::string>() + " | " + text.at("latin1").get<std::string>();
    };
    EXPECT_NE(both(report.at("file")).find("caf<0xE9>.lst | "), std::string::npos);
    EXPECT_NE(both(report.at("file")).find("caf\u00e9.lst"), std::string::npos);
    const nlohmann::json &entry = report.at("entries").at(0);
    EXPECT_EQ(both(entry.at("source")), "D\\<<<0xE9>.TXT | D\\<\u00e9.TXT");
    EXPECT_EQ(both(entry.at("destination")),
              "C:\\<0xE9>t<0xE9>\\<<a>\\F.TXT | C:\\\u00e9t\u00e9\\<a>\\F.TXT");
    EXPECT_EQ(both(entry.at("driveRoot")), "C:\\ | C:\\");
    ASSERT_EQ(entry.at("folders").size(), 2u);
    EXPECT_EQ(both(entry.at("folders")[0]), "<0xE9>t<0xE9> | \u00e9t\u00e9");
    EXPECT_EQ(both(entry.at("folders")[1]), "<<a> | <a>");
}

// The JSON written straight from the bytes is the JSON nlohmann::json gives,
// for every byte.
TEST(PreviewJson, TextFormsMatchTheLibrarysForEveryByte)
{
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += static_cast<char>(c);
    std::string written;
    AppendJsonTextForms(written, bytes);
    const nlohmann::ordered_json expected = {{"visible", MakeVisible(bytes)},
                                             {"latin1", BytesToLatin1Utf8(bytes)}};
    EXPECT_EQ(written, expected.dump());
}

// What cannot be read as a list is exit status 2 with one line that names
// the file and the reason; so is a report that cannot be written.
TEST(PreviewList, CannotReadWhatIsNoList)
{
    TempFolder folder;
    const struct {
        std::string path, reason;
    } cases[] = {
        {"/no/such/list.lst", "No such file or directory"},
        {folder.path().string(), "is a folder"},
        {"/dev/null", "is a device"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        for (bool json : {false, true}) {
            std::vector<std::string> args = {"list", c.path};
            if (json)
                args.push_back("--json");
            const CliRun run = Preview(args);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "kestrin-preview: " + c.path + ": " +
                                   run.err.substr(run.err.find(c.reason)));
            EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        }
    }
}

// A pipe that goes on for ever is read up to the list's size limit, no
// further, and what came through it is read as entries.
TEST(PreviewList, StopsReadingAPipeAtTheSizeLimit)
{
    TempFolder folder;
    const std::string fifo = (folder.path() / "endless.lst").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The writer ends when the reader closes the pipe, or after 60 s at most.
    ASSERT_EQ(std::system(("timeout 60 yes 'D\\A.TXT C:\\X\\A.TXT' >'" + fifo + "' 2>/dev/null &").c_str()), 0);
    ListFile list;
    ASSERT_TRUE(OpenListFile(fifo, list)) << list.error;
    list.sizeLimit = 100000;
    long long entries = 0, whole = 0;  // the last one is cut where the reading stops
    PreviewCopyList(ReadListFile, &list, [&](const EntryPreview &entry) {
        ++entries;
        whole += entry.destination == "C:\\X\\A.TXT";
        return true;
    });
    EXPECT_GT(entries, 1000);
    EXPECT_GE(whole, entries - 1);
    EXPECT_LE(list.bytesRead, list.sizeLimit + 1024);
    EXPECT_NE(list.error.find("goes on past 100000 bytes"), std::string::npos) << list.error;
}

// An output that refuses to be written: every command says so with status 2.
TEST(PreviewCli, ReportsAnUnwritableOutput)
{
    struct Refusing : std::streambuf {
        int overflow(int) override { return traits_type::eof(); }
    };
    TempFolder folder;
    const std::string list = folder.Write("list.lst", "D\\A.TXT C:\\X\\A.TXT\n");
    folder.Write("site/a.htm", "x");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"list", list}, {"--json", "list", list},
          {"tail", "Kestrin.exe $x"}, {"walk", (folder.path() / "site").string()},
          {"walk", "--json", (folder.path() / "site").string()}}) {
        SCOPED_TRACE(args[1]);
        std::vector<const char *> argv = {"kestrin-preview"};
        for (const std::string &arg : args)
            argv.push_back(arg.c_str());
        Refusing refusing;
        std::ostream out(&refusing);
        std::ostringstream err;
        EXPECT_EQ(RunPreview(static_cast<int>(argv.size()), argv.data(), out, err), 2);
        EXPECT_NE(err.str().find("cannot write the report"), std::string::npos) << err.str();
    }
}

// The program itself: its exit statuses for a full disk and for a folder
// given as a list, and its version.
TEST(PreviewCli, TheProgramExitsWithTwoNotAnAbort)
{
    TempFolder folder;
    const std::string list = folder.Write("list.lst", "D\\A.TXT C:\\X\\A.TXT\n");
    const std::string program = KESTRIN_PREVIEW_PROGRAM;
    const auto status = [](const std::string &command) {
        const int result = std::system(command.c_str());
        return WIFEXITED(result) ? WEXITSTATUS(result) : 128 + WTERMSIG(result);
    };
    EXPECT_EQ(status(program + " --json list " + list + " >/dev/full 2>/dev/null"), 2);
    EXPECT_EQ(status(program + " list " + list + " >/dev/full 2>/dev/null"), 2);
    EXPECT_EQ(status(program + " list " + folder.path().string() + " 2>/dev/null"), 2);
    EXPECT_EQ(Preview({"--version"}).out, std::string("kestrin-preview ") + KESTRIN_VERSION + "\n");
}

// The tail command tells the same as Kestrin's dispatch for every case of
// the shared command-line table.
TEST(PreviewTail, AgreesWithTheDispatchTable)
{
    const TailJob jobs[] = {OpenDocumentJob, InstallCopyListJob, FixHtmExtensionsJob};
    auto check = [&](const auto &cases) {
        for (const CommandLineCase &c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.commandLine));
            const TailPreview preview = PreviewCommandLine(c.commandLine);
            EXPECT_EQ(preview.tail, c.tail);
            EXPECT_EQ(preview.job, jobs[static_cast<int>(c.job)]);
            EXPECT_EQ(preview.text, c.jobText);
        }
    };
    check(kCommandLineCases);
    check(kCommandLineEdgeCases);

    CliRun run = Preview({"tail", "tool.exe $ read me.txt\t"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("text:         [ read me.txt<TAB>]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("note: the text ends with a blank or TAB"), std::string::npos) << run.out;
}

// The tail as JSON: every text in both forms, laid out as nlohmann::json
// lays out a document with an indent of 2.
TEST(PreviewTail, JsonGivesTheJobAndEveryTextInBothForms)
{
    const CliRun run = Preview({"--json", "tail", "\"C:\\Program Files\\K.exe\" &<\xE9>.lst "});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::ordered_json report = nlohmann::ordered_json::parse(run.out);
    EXPECT_EQ(run.out, report.dump(2) + "\n");
    EXPECT_EQ(report.at("job"), "install-copy-list");
    EXPECT_EQ(report.at("tail").at("visible"), "&<<<0xE9>>.lst ");
    EXPECT_EQ(report.at("text").at("visible"), "<<<0xE9>>.lst ");
    EXPECT_EQ(report.at("text").at("latin1"), "<\u00e9>.lst ");
    EXPECT_EQ(report.at("commandLine").at("latin1"), "\"C:\\Program Files\\K.exe\" &<\u00e9>.lst ");
}

TEST(PreviewWalk, TextReportShowsEachStep)
{
    TempFolder tree;
    for (const char *file : {"a.htm", "h.htm", "h.html", ".git/x.htm", "sub/b.HTM"})
        tree.Write(file, "x");
    const CliRun run = Preview({"walk", tree.path().string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "not entered  .git/ (its name begins with a dot)\n"
              "rename       a.htm -> a.htmL\n"
              "refused      h.htm -> h.htmL (that name exists, compared without case)\n"
              "rename       sub/b.HTM -> b.HTML\n"
              "summary: 2 renames, 1 refused\n");
}

// A folder that cannot be listed, where the platform says so: shown, and
// the walk goes on. (Tests run as root here, so the listing is a stand-in.)
bool ListAllButLocked(const std::string &folder, std::vector<FolderEntry> &entries)
{
    if (folder.find("locked") != std::string::npos)
        return false;
    if (folder == "top")
        entries = {{"locked", true, false}, {"a.htm", false, false}, {"open", true, false}};
    return true;
}

TEST(PreviewWalk, ShowsAFolderItCannotList)
{
    std::ostringstream text;
    const std::unique_ptr<WalkReport> report = MakeTextWalkReport(text);
    WalkTally tally;
    report->Begin("top");
    ASSERT_TRUE(PreviewWalk("top", "C:\\top", {ListAllButLocked, '/'}, [&](const WalkItem &item) {
        tally.Count(item);
        report->Item(item);
        return true;
    }));
    report->End(tally);
    EXPECT_EQ(text.str(),
              "rename       a.htm -> a.htmL\n"
              "not listed   locked/ (cannot be read)\n"
              "summary: 1 renames, 0 refused\n");
    EXPECT_FALSE(PreviewWalk("locked", "C:\\locked", {ListAllButLocked, '/'},
                             [](const WalkItem &) { return true; }));
}

// The renderers work on a model from any caller: an entry rendered on its
// own is the line that `list --json` writes for it.
TEST(PreviewList, RendersAnEntryGivenByAnyCaller)
{
    TempFolder folder;
    const std::string bytes = "D\\<A>.TXT C:\\X\\\xE9\\A.TXT\r\n";
    const std::string list = folder.Write("list.lst", bytes);
    const ListPreview preview = PreviewCopyList(bytes);
    ASSERT_EQ(preview.entries.size(), 1u);
    std::string json, text;
    AppendEntryJson(json, preview.entries[0]);
    AppendEntryText(text, preview.entries[0]);
    EXPECT_NE(Preview({"--json", "list", list}).out.find("\n    " + json + "\n"), std::string::npos) << json;
    EXPECT_EQ(Preview({"list", list}).out.rfind(text, 0), 0u) << text;
    EXPECT_EQ(nlohmann::json::parse(json).at("folders").at(1).at("visible"), "<0xE9>");
}

TEST(PreviewWalk, ShowsTheRenamesOfAStagingTree)
{
    TempFolder tree;
    for (const char *file : {"a.htm", "B.HTM", "c.html", "h.htm", "h.html", "g.htmL", "k.htm", "K.HTM",
                             "sub/x.htm", "pages.htm/p.Htm", ".cache/f.htm", "outside/o.htm"})
        tree.Write(file, "x");
    fs::create_directory_symlink(tree.path() / "outside", tree.path() / "link");

    CliRun run = Preview({"walk", "--json", tree.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> items;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    for (const auto &item : report["items"])
        items.push_back(item.at("step").get<std::string>() + " " +
                        item.at("path").at("latin1").get<std::string>() +
                        (item.contains("newName") ? " " + item["newName"].at("latin1").get<std::string>() : ""));
    EXPECT_EQ(items, (std::vector<std::string>{
                         "not-entered .cache/",
                         "rename a.htm a.htmL",
                         "rename B.HTM B.HTML",
                         "refused h.htm h.htmL",  // h.html exists, compared without case
                         // Off Windows both can exist: the exact bytes decide, not the listing.
                         "rename K.HTM K.HTML",
                         "refused k.htm k.htmL",
                         "not-followed link/",
                         "rename outside/o.htm o.htmL",
                         "rename pages.htm/p.Htm p.HtmL",
                         "rename sub/x.htm x.htmL",
                     }));
    EXPECT_TRUE(fs::exists(tree.path() / "a.htm")) << "the preview changes nothing";

    EXPECT_EQ(report.at("folder").at("latin1"), tree.path().string());
    EXPECT_EQ(Preview({"walk", (tree.path() / "nosuch").string()}).status, 2);
}

// Kestrin's 512-byte paths, measured from the folder text its command line
// will hold: a folder whose search pattern does not fit is not listed, a
// file whose new name does not fit is not renamed.
TEST(PreviewWalk, AppliesKestrinsPathLimit)
{
    TempFolder tree;
    tree.Write("a.htm", "x");
    tree.Write("sub/x.htm", "x");
    const struct {
        size_t folderLength;
        std::vector<std::string> items;
    } cases[] = {
        {503, {"rename a.htm", "path-too-long sub/x.htm"}},
        {504, {"rename a.htm", "path-too-long sub/"}},
        {505, {"path-too-long a.htm", "path-too-long sub/"}},
        {507, {"path-too-long a.htm", "path-too-long sub/"}},
        {508, {"path-too-long "}},  // the folder itself
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folderLength);
        const CliRun run = Preview({"walk", "--json", tree.path().string(), "--kestrin-folder",
                                    "C:\\" + std::string(c.folderLength - 3, 'w')});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> items;
        const nlohmann::json report = nlohmann::json::parse(run.out);
        for (const auto &item : report.at("items"))
            items.push_back(item.at("step").get<std::string>() + " " +
                            item.at("path").at("latin1").get<std::string>());
        EXPECT_EQ(items, c.items);
    }
}

TEST(PreviewCli, RejectsBadArgumentsClearly)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, {"bogus"}, {"list"}, {"walk", "a", "b"}, {"list", "--nope", "x"}}) {
        CliRun run = Preview(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("kestrin-preview:"), std::string::npos);
    }
    CliRun help = Preview({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("walk"), std::string::npos);
}

// The help names the program, not the path it was started by.
TEST(PreviewCli, HelpShowsTheProgramsName)
{
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--help"}, {"list", "--help"}}) {
        CliRun help = Preview(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("Usage: kestrin-preview "), std::string::npos) << help.out;
        EXPECT_EQ(help.out.find("/opt/tools"), std::string::npos) << help.out;
    }
}

}  // namespace
