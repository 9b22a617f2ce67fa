#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../cases/command_lines.h"
#include "list_preview.h"
#include "preview_cli.h"
#include "tail_preview.h"
#include "walk_preview.h"

namespace fs = std::filesystem;

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

CliRun Preview(std::vector<std::string> args)
{
    args.insert(args.begin(), "kestrin-preview");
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
        {"a source cut at 259", std::string(259, 's') + " C:\\X\\A.TXT\n",
         {"source-cut", "two-blanks", "relative-destination", "no-drive-root"}},
        {"a destination cut at 259", "D\\A.TXT C:\\" + std::string(256, 'd') + "\n",
         {"destination-cut", "empty-line", "no-destination"}},  // its line feed starts an entry
        {"a NUL byte", std::string("D\\A.TXT C:\\X\\A\0.TXT\n", 19), {"nul-byte"}},
        {"no destination", "D\\A.TXT C:\\X\\A.TXT\nD\\B.TXT", {"no-destination"}},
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

TEST(PreviewList, CannotReadAMissingFile)
{
    CliRun run = Preview({"list", "/no/such/list.lst"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot read"), std::string::npos);
}

// The tail command tells the same as Kestrin's dispatch for every case of
// the shared command-line table.
TEST(PreviewTail, AgreesWithTheDispatchTable)
{
    const TailJob jobs[] = {TailJob::OpenDocument, TailJob::InstallCopyList, TailJob::FixHtmExtensions};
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
}

TEST(PreviewWalk, ShowsTheRenamesOfAStagingTree)
{
    TempFolder tree;
    for (const char *file : {"a.htm", "B.HTM", "c.html", "h.htm", "h.html", "g.htmL",
                             "sub/x.htm", "pages.htm/p.Htm", ".cache/f.htm", "outside/o.htm"})
        tree.Write(file, "x");
    fs::create_directory_symlink(tree.path() / "outside", tree.path() / "link");

    CliRun run = Preview({"walk", "--json", tree.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> items;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    for (const auto &item : report["items"])
        items.push_back(item["step"].get<std::string>() + " " + item["path"].get<std::string>() +
                        (item.contains("newName") ? " " + item["newName"].get<std::string>() : ""));
    EXPECT_EQ(items, (std::vector<std::string>{
                         "not-entered .cache/",
                         "rename a.htm a.htmL",
                         "rename B.HTM B.HTML",
                         "refused h.htm h.htmL",  // h.html exists, compared without case
                         "not-followed link/",
                         "rename outside/o.htm o.htmL",
                         "rename pages.htm/p.Htm p.HtmL",
                         "rename sub/x.htm x.htmL",
                     }));
    EXPECT_TRUE(fs::exists(tree.path() / "a.htm")) << "the preview changes nothing";

    EXPECT_EQ(Preview({"walk", (tree.path() / "nosuch").string()}).status, 2);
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

}  // namespace
