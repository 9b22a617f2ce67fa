// kestrin-disc check on real images: the kit's own (made by RunMake from
// seeded random staging trees, whose install must give the tree back) and
// xorriso's, with and without Joliet and Rock Ridge, at several levels;
// what each flags, and the images it cannot read. xorriso must be there:
// without it these tests fail rather than pass with nothing checked.
//
// KESTRIN_CHECK_SEEDS=N runs N random trees in place of the few fixed ones.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "check_cli.h"
#include "list_report.h"
#include "make_cli.h"

namespace fs = std::filesystem;

namespace {

// The outcome of one in-process run: status is what the entry point returned, and out and err hold
// everything it wrote to its two streams.
struct Result {
    int status;
    std::string out, err;
};

// Each test gets its own fresh temporary folder in work, and SetUp stops the test before its body
// runs if xorriso cannot be found on the PATH.
class CheckCli : public testing::Test {
public:
    void SetUp() override
    {
        // std::system gives 0 only when the shell's command -v finds xorriso; a fatal assertion in
        // SetUp keeps the test body from running, so the test fails instead of passing with
        // nothing checked.
        ASSERT_EQ(std::system("command -v xorriso >/dev/null 2>&1"), 0)
            << "xorriso is missing (scripts/setup.sh installs it): these tests need it";
        // mkdtemp rewrites the XXXXXX in place, so the buffer must be a writable array; afterwards
        // it holds the name of the folder it made.
        char pattern[] = "/tmp/kestrin-check-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work = pattern;
    }

    // Removes every image, staging tree and install tree the test wrote, also after an assertion
    // ended the test early.
    void TearDown() override { fs::remove_all(work); }

    // Creates the parent folders first, so a caller can name a deep path in one call; binary mode
    // keeps bytes such as "\r\n" exactly as given.
    static void Write(const fs::path &path, const std::string &bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The whole file as raw bytes, read in binary mode so nothing is translated.
    static std::string Read(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Runs a command's entry point in this process with an argv built from arguments; the c_str
    // pointers stay valid because arguments outlives the call, and argc tells run how many there
    // are.
    static Result Call(int (*run)(int, const char *const *, std::ostream &, std::ostream &),
                       std::vector<std::string> arguments)
    {
        std::vector<const char *> argv;
        for (const std::string &a : arguments)
            argv.push_back(a.c_str());
        std::ostringstream out, err;
        const int status = run(static_cast<int>(argv.size()), argv.data(), out, err);
        return {status, out.str(), err.str()};
    }

    // Puts "kestrin-disc" and "check" in front as argv[0] and argv[1], so callers pass only what
    // follows the command word, starting with the image.
    static Result Check(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"kestrin-disc", "check"});
        return Call(RunCheck, arguments);
    }

    // Writes one small file starting with "MZ " for each of the three program names under
    // programs, then runs RunMake on staging to write image, installing to C:\ORVALON.
    static Result MakeKitDisc(const fs::path &staging, const fs::path &programs, const fs::path &image)
    {
        for (const char *program : {"Kestrin.exe", "Tandel.exe", "Home.exe"})
            Write(programs / program, std::string("MZ ") + program);
        // A captureless lambda converts to the plain function pointer that Call takes, which lets
        // RunMake be passed through it.
        return Call([](int argc, const char *const *argv, std::ostream &out,
                       std::ostream &err) { return RunMake(argc, argv, out, err); },
                    {"kestrin-disc", staging, image, "--install-to", "C:\\ORVALON", "--programs", programs,
                     "--quiet"});
    }

    // An image of folder made by xorriso's mkisofs emulation with flags.
    // The fixtures' names are UTF-8 whatever the locale the tests run in
    // (none, on a fresh machine): without -input-charset, xorriso would take
    // them in the locale's charset and spoil the Joliet names.
    static void Xorriso(const fs::path &folder, const fs::path &image, const std::string &flags)
    {
        // The image and folder paths are single-quoted for the shell, while flags go in unquoted
        // so one string can carry several, as in "-J -R -iso-level 3"; all output is thrown away,
        // so only the exit status tells.
        const std::string command = "xorriso -as mkisofs -quiet -input-charset UTF-8 " + flags + " -o '" + image.string() + "' '" +
                                    folder.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // The temporary folder of the current test, set in SetUp and removed in TearDown; every path a
    // test uses lies below it.
    fs::path work;
};

// Every file and folder below root, by relative path: a file's bytes, or
// "<folder>".
std::map<std::string, std::string> Tree(const fs::path &root)
{
    // Comparing two such maps compares the set of paths, which are folders, and every file's bytes
    // all at once.
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).string();
        // Keys are paths relative to root with this machine's separators, so the staging tree and
        // an install tree compare key for key.
        tree[path] = entry.is_directory() ? "<folder>" : CheckCli::Read(entry.path());
    }
    return tree;
}

// A staging tree from seed: names that collide once cut to 8.3, with
// blanks and code-page 1252 letters, empty files, folders down to the
// deepest the disc allows; every folder holds a file, as only files are
// installed.
void MakeRandomStaging(const fs::path &staging, unsigned seed)
{
    // mt19937's output is fixed for a given seed, so the same seed always builds the same tree and
    // a failing seed can be run again.
    std::mt19937 random(seed);
    const char *const stems[] = {"index", "Chapter one", "Chapter two", "caf\xC3\xA9", "\xC3\xBC" "ber uns",
                                 "a", "read me", "LongerThanEight", "x.y"};
    const char *const extensions[] = {".html", ".htm", ".txt", "", ".jpeg"};
    // A value from 0 to n - 1, taken from the next draw modulo n.
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    std::vector<fs::path> folders = {staging / "site"};
    fs::create_directories(folders[0]);
    // Between 3 and 27 files in each tree.
    const size_t files = 3 + pick(25);
    for (size_t i = 0; i < files; ++i) {
        // A file lands in any folder made so far, so new folders nest below earlier ones as well
        // as below site.
        fs::path folder = folders[pick(folders.size())];
        // The number of path components in staging itself, so the test below measures depth
        // relative to staging; site counts as depth 1.
        const size_t depth = std::distance(staging.begin(), staging.end());
        // One time in three a new subfolder is made, but only while the chosen folder is fewer
        // than 7 levels below staging; the deepest folder is therefore 7 levels down, site plus
        // six more.
        if (pick(3) == 0 && std::distance(folder.begin(), folder.end()) - depth < 7) {
            // The stem, a blank and the file's index: the index makes each new folder's name
            // unique even where stems repeat.
            folder /= std::string(stems[pick(std::size(stems))]) + " " + std::to_string(i);
            folders.push_back(folder);
        }
        // The number keeps names apart without regard to case.
        const std::string name =
            std::string(stems[pick(std::size(stems))]) + std::to_string(i) + extensions[pick(std::size(extensions))];
        // One file in four is empty; the rest get 0 to 4999 bytes, since pick(5000) can also give
        // 0.
        std::string bytes(pick(4) == 0 ? 0 : pick(5000), '\0');
        // Each byte is the low 8 bits of a fresh draw, so file contents depend on the seed too.
        for (char &b : bytes)
            b = static_cast<char>(random());
        CheckCli::Write(folder / name, bytes);
    }
    // A folder made above may still be empty: give it a file.
    for (const fs::path &folder : folders)
        if (!fs::exists(folder) || fs::is_empty(folder))
            CheckCli::Write(folder / "filler.txt", "f");
}

// With KESTRIN_CHECK_SEEDS=N the seeds are 1 to N; a value atoi reads as 0 gives an empty list and
// so no rounds.
std::vector<unsigned> Seeds()
{
    if (const char *count = std::getenv("KESTRIN_CHECK_SEEDS")) {
        std::vector<unsigned> seeds;
        for (unsigned seed = 1; seed <= static_cast<unsigned>(std::atoi(count)); ++seed)
            seeds.push_back(seed);
        return seeds;
    }
    // The fixed seeds used when the variable is not set.
    return {1, 2, 3, 4, 5, 6};
}

// For each seed: build a random staging tree, make the kit's disc from it, let check install that
// disc into a tree, and require the installed files to equal the staging tree exactly.
TEST_F(CheckCli, TheKitsDiscInstallsItsStagingTreeBack)
{
    for (unsigned seed : Seeds()) {
        const fs::path round = work / std::to_string(seed);
        MakeRandomStaging(round / "staging", seed);
        const Result made = MakeKitDisc(round / "staging", round / "programs", round / "disc.iso");
        ASSERT_EQ(made.status, 0) << "seed " << seed << ": " << made.err;
        const Result checked = Check({(round / "disc.iso").string(), "--install-tree", (round / "tree").string()});
        ASSERT_EQ(checked.status, 0) << "seed " << seed << ": " << checked.out << checked.err;
        // The install target C:\ORVALON lands below the install tree as C/ORVALON, the drive
        // letter becoming a folder, so that folder must equal the staging tree path for path and
        // byte for byte.
        EXPECT_EQ(Tree(round / "tree" / "C" / "ORVALON"), Tree(round / "staging")) << "seed " << seed;
        // Each round's files are removed before the next one starts, so only one round's images
        // are on disk at a time.
        fs::remove_all(round);
    }
}

// One disc made by xorriso: the files written into its folder, the flags xorriso gets, any
// arguments check gets after the image, the exit status check must give, and text its standard
// output must contain.
struct XorrisoCase {
    const char *what;
    const char *flags;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> more;  // arguments after the image
    int status;
    std::vector<std::string> said;  // each found in the report
};

// A menu whose open line runs Kestrin.exe with &INSTALL.LST; the cases' expected reports show
// check taking the name after & as the list to read.
const char kMenu[] = "[autorun]\r\nopen=Kestrin.exe &INSTALL.LST\r\n";

TEST_F(CheckCli, DiscsXorrisoMade)
{
    const std::pair<std::string, std::string> kestrin = {"Kestrin.exe", "MZ"};
    // Status 0 goes with "Nothing flagged" and 1 with a flagged finding. For example, the Joliet
    // case's list names data\longfilename.TXT while the disc holds Data/LongFileName.txt, and it
    // still passes because Joliet names are matched without regard to case.
    const XorrisoCase cases[] = {
        {"Joliet: long names as written, matched without regard to case", "-J",
         {kestrin, {"autorun.inf", kMenu},
          {"INSTALL.LST", "data\\longfilename.TXT C:\\APP\\Long File Name.txt\r\n"},
          {"Data/LongFileName.txt", "long"}},
         {}, 0, {"Joliet names", "C:\\APP\\Long File Name.txt <- Data\\LongFileName.txt (line 1)",
                 "Nothing flagged"}},
        {"Rock Ridge alone: its long name is not what Windows shows", "-R",
         {kestrin, {"autorun.inf", kMenu},
          {"INSTALL.LST", "Data\\LongFileName.txt C:\\APP\\LongFileName.txt\r\n"},
          {"Data/LongFileName.txt", "long"}},
         {}, 1, {"ISO 9660 names", "Data\\LongFileName.txt is not on the disc: nothing is copied"}},
        {"level 1 without extensions: 8.3 names without \";1\"", "-iso-level 1",
         {kestrin, {"AUTORUN.INF", kMenu}, {"INSTALL.LST", "SITE\\INDEX.HTM C:\\APP\\index.html\r\n"},
          {"SITE/INDEX.HTM", "i"}},
         {}, 0, {"C:\\APP\\index.html <- SITE\\INDEX.HTM (line 1)", "Nothing flagged"}},
        {"a list in a subfolder, named by the menu, with Joliet and Rock Ridge", "-J -R -iso-level 3",
         {kestrin, {"AutoRun.Inf", "[AUTORUN]\r\nOPEN=KESTRIN.EXE &Lists\\Main.lst\r\n"},
          {"Lists/Main.lst", "Pages\\A.htm C:\\APP\\A.htm\r\n"}, {"Pages/A.htm", "a"}},
         {}, 0, {"List Lists\\Main.lst (from OPEN)", "C:\\APP\\A.htm <- Pages\\A.htm (line 1)"}},
        {"a missing source", "-J",
         {kestrin, {"autorun.inf", kMenu}, {"INSTALL.LST", "Pages\\Gone.htm C:\\APP\\Gone.htm\r\n"}},
         {}, 1, {"line 1: [Pages\\Gone.htm]", "Pages\\Gone.htm is not on the disc: nothing is copied", "1 flagged"}},
        {"a line without its blank", "-J",
         {kestrin, {"autorun.inf", kMenu}, {"INSTALL.LST", "A.htm\r\nA.htm C:\\APP\\A.htm\r\n"}, {"A.htm", "a"}},
         {}, 1, {"! a line without a blank"}},
        {"a missing menu program and icon", "-J",
         {kestrin, {"autorun.inf", "[autorun]\r\nicon=Disc.ico,0\r\nshell\\home\\command=Home.exe\r\n"}},
         {}, 1, {"! shell\\home\\command line 3: Home.exe is not on the disc", "! icon line 2: Disc.ico"}},
        {"code page 1251: the list's bytes name the Joliet file", "-J",
         {kestrin, {"autorun.inf", kMenu}, {"INSTALL.LST", "\xC6.TXT C:\\APP\\\xC6.TXT\r\n"},
          {"\xD0\x96.txt", "zhe"}},
         {"--code-page", "1251"}, 0, {"C:\\APP\\\xD0\x96.TXT <- \xD0\x96.txt (line 1)"}},
        {"El Torito boot records: the files are read as ever", "-J -b boot.img -no-emul-boot",
         {kestrin, {"autorun.inf", kMenu}, {"boot.img", std::string(2048, 'b')},
          {"INSTALL.LST", "boot.img C:\\APP\\boot.img\r\n"}},
         {}, 0, {"C:\\APP\\boot.img <- boot.img (line 1)", "Nothing flagged"}},
        {"a list named with --list, not on the disc", "-J", {kestrin}, {"--list", "Other.lst"}, 1,
         {"List Other.lst (from --list): not on the disc", "No AUTORUN.INF"}},
    };
    // Each case clears the folder and image first, so no file from an earlier case ends up on the
    // next disc.
    for (const XorrisoCase &c : cases) {
        const fs::path folder = work / "disc", image = work / "disc.iso";
        fs::remove_all(folder);
        fs::remove(image);
        for (const auto &[path, bytes] : c.files)
            Write(folder / path, bytes);
        Xorriso(folder, image, c.flags);
        // The image comes first, then any extra arguments, such as --code-page 1251 or --list
        // Other.lst.
        std::vector<std::string> arguments = {image.string()};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        const Result result = Check(arguments);
        EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.out << result.err;
        // Each expected text is searched for on its own, so their order in the report does not
        // matter.
        for (const std::string &said : c.said)
            EXPECT_NE(result.out.find(said), std::string::npos) << c.what << ": " << said << "\n" << result.out;
    }
}

// One disc with a UDF volume: make is a shell command in which IMAGE and FOLDER are filled in with
// the quoted paths, then the exit status check must give and the text it must print.
struct UdfCase {
    const char *what;
    std::string make;  // a command that writes IMAGE, from FOLDER where it needs one
    int status;
    std::vector<std::string> said;  // each found in the report or the error
};

// Discs with a UDF volume are read as Windows reads them: through UDF when
// Windows reads its revision, else through Joliet or ISO 9660 beside it.
// The bridge discs name the list and its folder in UDF only; their Joliet
// names are cut short, so a check through Joliet finds no list.
TEST_F(CheckCli, DiscsWithUdf)
{
    // The UDF cases need mkudffs, genisoimage and python3 with pycdlib; without them the test
    // fails, as with xorriso.
    ASSERT_EQ(std::system("test -x /usr/sbin/mkudffs && command -v genisoimage >/dev/null && "
                          "/usr/bin/python3 -c 'import pycdlib'"),
              0)
        << "mkudffs, genisoimage or python3-pycdlib is missing (scripts/setup.sh installs them)";
    // The helper named by KESTRIN_UDF_DISC writes the bridge discs; the cases add its options to
    // this base command.
    const std::string bridge = std::string(KESTRIN_UDF_DISC) + " IMAGE FOLDER --joliet-names 4";
    // mkudffs with 2048-byte blocks; its cases also pass a block count after IMAGE and use no
    // FOLDER, so their volumes are empty.
    const std::string mkudffs = "/usr/sbin/mkudffs -b 2048 ";
    // The install line the shared folder's one list entry gives whenever the list is read.
    const std::string installs = "C:\\APP\\index.htm <- Pages\\index.htm (line 1)";
    // Status 2 marks a disc check cannot read at all, as with UDF 3.00 and no ISO 9660 volume, a
    // folder that loops, or 512-byte blocks with no anchor.
    const UdfCase cases[] = {
        {"genisoimage's bridge disc: UDF 1.02", "genisoimage -quiet -udf -J -o IMAGE FOLDER", 0,
         {"UDF 1.02 names", installs, "Nothing flagged"}},
        {"a bridge disc whose UDF names are not its Joliet names", bridge, 0,
         {"2 folders, 5 files, UDF 1.02 names", "List Setup Files.lst (from open)", installs}},
        {"the same disc with UDF alone", bridge + " --udf-only", 0, {"UDF 1.02 names", installs}},
        {"UDF 2.50: entries and folders in a metadata partition", bridge + " --udf-only --metadata", 0,
         {"2 folders, 5 files, UDF 2.50 names", installs}},
        {"a UDF revision Windows does not read: the Joliet names", bridge + " --revision 0x0300", 1,
         {"Joliet names", "Its UDF volume is passed over, as Windows passes it over: it is UDF 3.00",
          "List Setup Files.lst (from open): not on the disc"}},
        {"that revision with UDF alone", bridge + " --revision 0x0300 --udf-only", 2,
         {"it is UDF 3.00, and Windows reads UDF 1.02 to 2.60; and it has no ISO 9660 volume"}},
        {"a folder that points back at the root", bridge + " --udf-only --loop Pages", 2,
         {"folder /Pages/ is a folder already read: the tree loops"}},
        {"a copied file whose bytes lie past the image's end", bridge + " --udf-only --past-end index.htm", 1,
         {"UDF 1.02 names", "! Pages\\index.htm cannot be read from the image (its bytes lie past the end of the image)"}},
        {"mkudffs, UDF 1.02, empty", mkudffs + "--udfrev=0x0102 IMAGE 3000", 0, {"0 folders, 0 files, UDF 1.02 names"}},
        {"mkudffs, UDF 1.50, empty", mkudffs + "--udfrev=0x0150 IMAGE 3000", 0, {"UDF 1.50 names"}},
        {"mkudffs, UDF 2.01, short descriptors", mkudffs + "--udfrev=0x0201 --ad=short IMAGE 3000", 0,
         {"UDF 2.01 names"}},
        {"mkudffs, UDF 2.01 without extended entries", mkudffs + "--noefe --ad=long IMAGE 3000", 0, {"UDF 2.01 names"}},
        {"mkudffs for a CD-R: a virtual allocation table", mkudffs + "--media-type=cdr --udfrev=0x0150 IMAGE 3000", 0,
         {"UDF 1.50 names"}},
        {"mkudffs for a BD-R: UDF 2.50, a virtual allocation table", mkudffs + "--media-type=bdr IMAGE 3000", 0,
         {"UDF 2.50 names"}},
        {"mkudffs for a CD-RW: a sparable partition", mkudffs + "--media-type=cdrw IMAGE 3000", 0, {"UDF 2.01 names"}},
        {"that CD-RW with its file set's packet spared: read through the sparing table",
         mkudffs + "--media-type=cdrw IMAGE 3000 && " + KESTRIN_SPARE_PACKET + " IMAGE", 0, {"UDF 2.01 names"}},
        {"mkudffs for a hard disk: blocks of 512 bytes", "/usr/sbin/mkudffs -b 512 --media-type=hd IMAGE 8000", 2,
         {"its UDF volume is one Windows does not read: it has no anchor"}},
    };
    // The folder every FOLDER case is made from: 2 folders, Pages and Pages/More, and 5 files,
    // AUTORUN.INF, Kestrin.exe, Setup Files.lst, index.htm and page.htm; these are the counts the
    // reports must show.
    const fs::path folder = work / "disc";
    Write(folder / "AUTORUN.INF", "[autorun]\r\nopen=Kestrin.exe &Setup Files.lst\r\n");
    Write(folder / "Kestrin.exe", "MZ");
    Write(folder / "Setup Files.lst", "Pages\\index.htm C:\\APP\\index.htm\r\n");
    Write(folder / "Pages" / "index.htm", "<html>");
    Write(folder / "Pages" / "More" / "page.htm", std::string(5000, 'p'));
    for (const UdfCase &c : cases) {
        const fs::path image = work / "disc.iso";
        fs::remove(image);
        std::string command = c.make;
        // Each IMAGE in the command is replaced, searching again from the start after every
        // replacement; the CD-RW sparing case names it twice, once for mkudffs and once for the
        // packet-sparing helper.
        for (size_t at; (at = command.find("IMAGE")) != std::string::npos;)
            command.replace(at, 5, "'" + image.string() + "'");
        for (size_t at; (at = command.find("FOLDER")) != std::string::npos;)
            command.replace(at, 6, "'" + folder.string() + "'");
        // Only standard output is thrown away, so a tool's errors still show when it fails.
        ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << c.what << ": " << command;
        const Result result = Check({image.string()});
        EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.out << result.err;
        for (const std::string &said : c.said)
            EXPECT_NE((result.out + result.err).find(said), std::string::npos)
                << c.what << ": " << said << "\n" << result.out << result.err;
    }
}

// The bytes of a UDF disc's files are read from where its entries put
// them: the install gives the staged files back, and the JSON report says
// which names it read.
TEST_F(CheckCli, AUdfDiscInstallsItsFilesBytes)
{
    const fs::path folder = work / "disc";
    // The pattern repeats every 251 bytes, a period that does not divide 2048: block k starts at
    // value 29k mod 251, so none of the about 146 blocks has the same bytes as another, and a
    // block read from the wrong place shows up in the comparison.
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 251);
    Write(folder / "AUTORUN.INF", "[autorun]\r\nopen=Kestrin.exe &Setup Files.lst\r\n");
    Write(folder / "Kestrin.exe", "MZ");
    Write(folder / "Setup Files.lst", "Site\\small.htm C:\\APP\\small.htm\r\nSite\\BigFile.bin C:\\APP\\big.bin\r\n");
    Write(folder / "Site" / "small.htm", "<p>");
    Write(folder / "Site" / "BigFile.bin", big);
    const fs::path image = work / "disc.iso";
    // A disc with UDF alone, so the bytes can only have come from where the UDF entries point.
    const std::string command = std::string(KESTRIN_UDF_DISC) + " '" + image.string() + "' '" + folder.string() +
                                "' --joliet-names 3 --udf-only";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Result result = Check({image.string(), "--install-tree", (work / "tree").string()});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(Read(work / "tree" / "C" / "APP" / "small.htm"), "<p>");
    EXPECT_EQ(Read(work / "tree" / "C" / "APP" / "big.bin"), big);
    // A second run with --json reports which names were read: "udf" at revision 1.02.
    const nlohmann::json report = nlohmann::json::parse(Check({image.string(), "--json"}).out);
    EXPECT_EQ(report["names"], "udf");
    EXPECT_EQ(report["udfRevision"], "1.02");
}

// A write-once disc rewrites a file's entry elsewhere, and an indirect
// entry after the first leads on to it: the file reads as its newest entry,
// and a chain of them that loops is a broken disc, not a hang.
TEST_F(CheckCli, AFileRewrittenOnAWriteOnceDiscIsItsNewestEntry)
{
    const fs::path folder = work / "disc";
    // No AUTORUN.INF on this disc, so each run names the list with --list.
    Write(folder / "Setup.lst", "Site\\small.htm C:\\APP\\small.htm\r\n");
    Write(folder / "Site" / "small.htm", "<p>");
    const struct {
        const char *what, *option;
        int status;
        std::string said;  // in the report or the error
    } cases[] = {
        {"the chain leads on to the newest entry", "--rewritten", 0, "UDF 1.02 names"},
        {"the chain loops", "--rewritten-loop", 2,
         "folder /Site/ holds \"small.htm\", whose file entry cannot be read"},
    };
    for (const auto &c : cases) {
        const fs::path image = work / "disc.iso", tree = work / "tree";
        fs::remove(image);
        // The tree is removed before each case, since --install-tree goes only into a new or empty
        // folder.
        fs::remove_all(tree);
        // The helper's option, --rewritten or --rewritten-loop, applies to small.htm, the only
        // file the list copies.
        const std::string command = std::string(KESTRIN_UDF_DISC) + " '" + image.string() + "' '" + folder.string() +
                                    "' --udf-only " + c.option + " small.htm";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const Result result = Check({image.string(), "--list", "Setup.lst", "--install-tree", tree.string()});
        EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.out << result.err;
        EXPECT_NE((result.out + result.err).find(c.said), std::string::npos) << c.what << "\n" << result.out << result.err;
        // Only when the chain ends at an entry is there an install to look at; its bytes must be
        // the newest entry's, not the "<p>" first staged.
        if (c.status == 0)
            EXPECT_EQ(Read(tree / "C" / "APP" / "small.htm"), "rewritten") << c.what;
    }
}

TEST_F(CheckCli, AnImageOfTwoSessionsIsReadAsItsLast)
{
    // The first session holds the list and OLD.TXT, which the list copies.
    Write(work / "one" / "INSTALL.LST", "OLD.TXT C:\\APP\\OLD.TXT\r\n");
    Write(work / "one" / "OLD.TXT", "old");
    Write(work / "two" / "NEW.TXT", "new");
    const std::string image = (work / "disc.iso").string();
    // -outdev writes the first session to a new image; -dev then opens that image and appends a
    // second session that adds NEW.TXT and removes OLD.TXT.
    for (const std::string &command :
         {"xorriso -outdev '" + image + "' -joliet on -map '" + (work / "one").string() + "' / -commit",
          "xorriso -dev '" + image + "' -joliet on -map '" + (work / "two" / "NEW.TXT").string() + "' /NEW.TXT -rm /OLD.TXT --"
          " -commit"})
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    const Result result = Check({image, "--list", "INSTALL.LST"});
    // Status 1: the list still names OLD.TXT, which the last session no longer holds.
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("OLD.TXT is not on the disc"), std::string::npos) << result.out;
    // INSTALL.LST and NEW.TXT: the second session's tree, not the first's.
    EXPECT_NE(result.out.find(": 0 folders, 2 files, Joliet names"), std::string::npos) << result.out;
}

TEST_F(CheckCli, JsonHoldsTheSameFindings)
{
    // The list names A.TXT and B.TXT, but only A.TXT is on the disc, so exactly one entry is
    // flagged.
    Write(work / "disc" / "INSTALL.LST", "A.TXT C:\\APP\\A.TXT\r\nB.TXT C:\\APP\\B.TXT\r\n");
    Write(work / "disc" / "A.TXT", "a");
    Xorriso(work / "disc", work / "disc.iso", "-J");
    const Result result = Check({(work / "disc.iso").string(), "--json", "--list", "INSTALL.LST"});
    EXPECT_EQ(result.status, 1);
    const nlohmann::json report = nlohmann::json::parse(result.out);
    EXPECT_EQ(report["status"], 1);
    EXPECT_EQ(report["flagged"], 1);
    const nlohmann::json &entries = report["lists"][0]["entries"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1]["entry"]["line"], 2);
    EXPECT_EQ(entries[1]["findings"][0]["finding"], "missing-source");
    EXPECT_EQ(entries[1]["findings"][0]["name"], "B.TXT");
    EXPECT_EQ(report["installed"][1]["path"], "C:\\APP\\A.TXT");
}

// A list's tally reads the same in check's reports as in the preview's:
// the same "summary:" line, and the same "listTraps" and "summary" members.
TEST_F(CheckCli, AListIsTalliedAsThePreviewTalliesIt)
{
    // The third line begins with a 0x1A byte; the preview reports it as the one list trap, as
    // asserted below, and check counts one entry not installed.
    const std::string list = "A.TXT C:\\APP\\A.TXT\r\nB.TXT C:\\APP\\B.TXT\r\n\x1A" "D.TXT C:\\D.TXT\r\n";
    Write(work / "disc" / "INSTALL.LST", list);
    Write(work / "disc" / "A.TXT", "a");
    Xorriso(work / "disc", work / "disc.iso", "-J");

    std::ostringstream previewText, previewJson;
    // Builds a text preview and a JSON preview of the same list the same way, picking the report
    // maker by which stream is being filled.
    for (std::ostringstream *out : {&previewText, &previewJson}) {
        const auto report = out == &previewText ? MakeTextListReport(*out) : MakeJsonListReport(*out);
        ListTally tally;
        report->Begin("INSTALL.LST");
        // PreviewCopyList calls the lambda once per entry; each entry is counted in the tally and
        // reported, and the lambda returns true every time.
        const ListEnd end = PreviewCopyList(list, [&](const EntryPreview &entry) {
            tally.Count(entry);
            report->Entry(entry);
            return true;
        });
        report->End(tally, end);
    }
    const std::string summary = previewText.str().substr(previewText.str().find("line 3: !"));
    const std::string summaryLines = summary.substr(0, summary.find(";"));
    const nlohmann::json preview = nlohmann::json::parse(previewJson.str());
    ASSERT_EQ(preview["listTraps"].size(), 1u);

    const Result text = Check({(work / "disc.iso").string(), "--list", "INSTALL.LST"});
    EXPECT_NE(text.out.find(summaryLines + "; 1 entry not installed\n"), std::string::npos)
        << summaryLines << "\n" << text.out;
    const Result json = Check({(work / "disc.iso").string(), "--json", "--list", "INSTALL.LST"});
    const nlohmann::json checked = nlohmann::json::parse(json.out)["lists"][0];
    // The JSON members must be equal to the preview's, not just alike in count.
    EXPECT_EQ(checked["listTraps"], preview["listTraps"]);
    EXPECT_EQ(checked["summary"], preview["summary"]);
    EXPECT_EQ(checked["notInstalled"], 1);
}

TEST_F(CheckCli, ImagesItCannotReadExitWith2AndOneLine)
{
    // A.TXT is 100000 bytes, so the image is large enough that cutting it in half loses data check
    // needs.
    Write(work / "disc" / "A.TXT", std::string(100000, 'a'));
    // No flags: a plain ISO 9660 image with neither Joliet nor Rock Ridge.
    Xorriso(work / "disc", work / "whole.iso", "");
    const std::string whole = Read(work / "whole.iso");
    // The root folder's record points past the end of the image.
    std::string damaged = whole;
    // Sector 16 holds the primary volume descriptor and its root directory record begins at byte
    // 156; 2 bytes into that record is the little-endian copy of the root's extent location, which
    // is overwritten here.
    damaged.replace(16 * 2048 + 156 + 2, 4, std::string("\xF0\xFF\xFF\x00", 4));
    // A file and the reason its error must contain; missing.iso is never written.
    const std::pair<std::string, std::string> cases[] = {
        {"text.iso", "not a UDF or ISO 9660 image"},
        {"empty.iso", "not a UDF or ISO 9660 image"},
        {"cut.iso", "cut short"},
        {"missing.iso", "No such file or directory"},
        {"damaged.iso", "folder / lies past the end of the image"},
    };
    Write(work / "damaged.iso", damaged);
    // 40000 bytes that hold no volume descriptor of either kind.
    Write(work / "text.iso", std::string(40000, 't'));
    Write(work / "empty.iso", "");
    Write(work / "cut.iso", whole.substr(0, whole.size() / 2));
    for (const auto &[name, reason] : cases) {
        const std::string image = (work / name).string();
        const Result result = Check({image});
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_EQ(result.out, "") << name;
        // rfind with position 0 gives 0 only when the error begins with the program, the command
        // word and the image path.
        EXPECT_EQ(result.err.rfind("kestrin-disc check: " + image + ": ", 0), 0u) << name << ": " << result.err;
        // Exactly one newline: the reason is a single line.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << name << ": " << result.err;
        EXPECT_NE(result.err.find(reason), std::string::npos) << name << ": " << result.err;
    }
}

// The offset in image of the directory record named name (an ISO 9660
// name, as recorded) in the folder whose record is at folderRecord.
size_t RecordIn(const std::string &image, size_t folderRecord, const std::string &name)
{
    // Reads the three low bytes of a little-endian field; the upper byte of the 32-bit value is
    // ignored, which these small test images do not need.
    auto little = [&](size_t at) {
        return size_t(uint8_t(image[at])) | size_t(uint8_t(image[at + 1])) << 8 | size_t(uint8_t(image[at + 2])) << 16;
    };
    // In a directory record the extent's sector is at +2 and the data length at +10, each stored
    // little-endian first; start is in bytes, sector times 2048.
    const size_t start = little(folderRecord + 2) * 2048, end = start + little(folderRecord + 10);
    for (size_t at = start; at < end;) {
        const size_t length = uint8_t(image[at]);
        // A length of 0 means the rest of the sector is padding, since records do not cross sector
        // boundaries: the search goes on at the next sector, e.g. from 34900 to 18 * 2048 = 36864.
        if (length == 0) {
            at = (at / 2048 + 1) * 2048;
            continue;
        }
        // The name's length is at +32 and the name itself at +33, compared as recorded, so files
        // carry their ";1" and folders do not.
        if (image.compare(at + 33, uint8_t(image[at + 32]), name) == 0)
            return at;
        at += length;
    }
    // npos when no record in the folder has that name.
    return std::string::npos;
}

// Points the record at record to the extent of the record at target.
void PointAt(std::string &image, size_t record, size_t target)
{
    // Copies all 8 bytes of each both-endian field, so both copies of the extent and the length
    // say the same thing; the record then reads as the target's folder.
    image.replace(record + 2, 8, image.substr(target + 2, 8));   // extent, both byte orders
    image.replace(record + 10, 8, image.substr(target + 10, 8)); // length
}

// Hostile images, each made from a sound one by hand: loops and extents
// past the end end the run with its reason; a list past the end is flagged.
TEST_F(CheckCli, HostileImagesEndWithTheirReason)
{
    Write(work / "disc" / "SUB" / "INNER" / "F.TXT", "f");
    Write(work / "disc" / "L.LST", "SUB\\INNER\\F.TXT C:\\F.TXT\r\n");
    Xorriso(work / "disc", work / "sound.iso", "");
    const std::string sound = Read(work / "sound.iso");
    // The root directory record inside the primary volume descriptor, as in the test above.
    const size_t root = 16 * 2048 + 156;
    const size_t sub = RecordIn(sound, root, "SUB");
    ASSERT_NE(sub, std::string::npos);
    const size_t inner = RecordIn(sound, sub, "INNER");
    // File names are recorded with a version, hence L.LST;1 and F.TXT;1, while the folders SUB and
    // INNER carry none.
    const size_t list = RecordIn(sound, root, "L.LST;1");
    ASSERT_NE(inner, std::string::npos);
    ASSERT_NE(list, std::string::npos);
    const size_t file = RecordIn(sound, inner, "F.TXT;1");
    ASSERT_NE(file, std::string::npos);
    struct {
        const char *what;
        std::function<void(std::string &)> damage;
        int status;
        std::string said;
    } cases[] = {
        {"a folder that is its parent", [&](std::string &i) { PointAt(i, inner, sub); }, 2,
         "folder /SUB/INNER/ is a folder already read: the tree loops"},
        {"a folder that is the root", [&](std::string &i) { PointAt(i, sub, root); }, 2,
         "folder /SUB/ is a folder already read: the tree loops"},
        {"a folder length of 0xFFFFF800", [&](std::string &i) { i.replace(sub + 10, 4, "\x00\xF8\xFF\xFF", 4); }, 2,
         "folder /SUB/ lies past the end of the image"},
        {"a list past the end", [&](std::string &i) { i.replace(list + 2, 4, "\x00\x00\x10\x00", 4); }, 1,
         "List L.LST (from --list): cannot be read from the image (its bytes lie past the end of the image)"},
        {"a copied file of 4 GiB - 1 in a small image", [&](std::string &i) { i.replace(file + 10, 4, "\xFF\xFF\xFF\xFF", 4); },
         1, "SUB\\INNER\\F.TXT cannot be read from the image (its bytes lie past the end of the image)"},
        {"nothing damaged", [](std::string &) {}, 0, "Nothing flagged"},
    };
    // Every case damages a fresh copy of the sound image, so damage never piles up from one case
    // to the next; the last case, with no damage, shows the sound image itself passes.
    for (auto &c : cases) {
        std::string damaged = sound;
        c.damage(damaged);
        Write(work / "damaged.iso", damaged);
        // --list names the list, since the disc has no AUTORUN.INF.
        const Result result = Check({(work / "damaged.iso").string(), "--list", "L.LST"});
        EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.out << result.err;
        EXPECT_NE((result.err + result.out).find(c.said), std::string::npos) << c.what << "\n" << result.out << result.err;
    }
}

// AUTORUN.INF is read in time that grows with its size: 200,000 keys and
// 20,000 menu verbs (seconds for each ten thousand, read key by key).
TEST_F(CheckCli, AnAutorunOfManyKeysIsReadWhole)
{
    std::string menu = "[autorun]\r\n";
    // The plain keys name no programs and should flag nothing.
    for (int i = 0; i < 200000; ++i)
        menu += "key" + std::to_string(i) + "=value\r\n";
    // Each verb names a missing program, so the run must flag exactly 20000, one for each verb and
    // none for the keys.
    for (int i = 0; i < 20000; ++i)
        menu += "shell\\verb" + std::to_string(i) + "\\command=Missing" + std::to_string(i) + ".exe\r\n";
    Write(work / "disc" / "AUTORUN.INF", menu);
    Xorriso(work / "disc", work / "disc.iso", "-J");
    const Result result = Check({(work / "disc.iso").string(), "--json"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["flagged"], 20000);
}

// Names that this machine cannot hold as Windows does: a name longer than
// 255 bytes in UTF-8 is written shortened, and two names that become one
// here (code-page bytes 0x81 and 0x8D have no character) never overwrite
// each other. Each is told, and flagged.
TEST_F(CheckCli, TheInstallTreeTellsEveryNameNotAsTheInstallLeavesIt)
{
    // The case's own count makes 200 such bytes 400 bytes in UTF-8, plus ".txt", beyond the 255
    // allowed.
    const std::string accents(200, '\xE9');
    const struct {
        const char *what;
        std::string list;
        std::string said;
        std::vector<std::pair<std::string, std::string>> files;  // below C/APP
    } cases[] = {
        {"a name of 400 bytes in UTF-8", "A.TXT C:\\APP\\" + accents + ".txt\r\n",
         "C:\\APP\\\xC3\xA9\xC3\xA9",
         {{"A.TXT", ""}}},
        {"two names that become one", "A.TXT C:\\APP\\\x81.TXT\r\nB.TXT C:\\APP\\\x8D.TXT\r\n",
         "C:\\APP\\\xEF\xBF\xBD.TXT is left out: its name here, \xEF\xBF\xBD.TXT, is another's in the same folder",
         {{"\xEF\xBF\xBD.TXT", "a"}}},
    };
    for (const auto &c : cases) {
        fs::remove_all(work / "disc");
        fs::remove(work / "disc.iso");
        Write(work / "disc" / "A.TXT", "a");
        Write(work / "disc" / "B.TXT", "b");
        Write(work / "disc" / "L.LST", c.list);
        Xorriso(work / "disc", work / "disc.iso", "-J");
        // Two runs into two trees, which must come out the same: how a name is shortened, or which
        // of two names is left out, does not change between runs.
        std::map<std::string, std::string> trees[2];
        for (int run = 0; run < 2; ++run) {
            const fs::path tree = work / ("tree" + std::to_string(run));
            fs::remove_all(tree);
            const Result result = Check({(work / "disc.iso").string(), "--list", "L.LST", "--install-tree", tree.string()});
            EXPECT_EQ(result.status, 1) << c.what << "\n" << result.out << result.err;
            // The first line on standard error begins with the name as the install gives it, then
            // what became of it.
            EXPECT_EQ(result.err.rfind("kestrin-disc check: --install-tree: " + c.said, 0), 0u)
                << c.what << "\n" << result.err;
            trees[run] = Tree(tree / "C" / "APP");
        }
        EXPECT_EQ(trees[0], trees[1]) << c.what << ": the same names in every run";
        ASSERT_EQ(trees[0].size(), c.files.size()) << c.what;
        for (const auto &[name, bytes] : c.files) {
            // The shortened name is not known in advance, so the tree's only file is checked
            // instead: at most 255 bytes, still ending in ".txt", and holding A.TXT's bytes.
            if (name == "A.TXT") {  // the shortened name: kept short, its extension kept
                EXPECT_LE(trees[0].begin()->first.size(), 255u);
                EXPECT_EQ(trees[0].begin()->first.substr(trees[0].begin()->first.size() - 4), ".txt");
                EXPECT_EQ(trees[0].begin()->second, "a");
            } else {
                // The second case's two names become one here, so one file is written holding "a",
                // A.TXT's bytes; B.TXT's copy is left out and never overwrites it.
                EXPECT_EQ(trees[0][name], bytes) << c.what;
            }
        }
    }
}

TEST_F(CheckCli, TheInstallTreeGoesOnlyIntoANewOrEmptyFolder)
{
    Write(work / "disc" / "A.TXT", "a");
    Xorriso(work / "disc", work / "disc.iso", "-J");
    // The install folder already holds old.txt.
    Write(work / "full" / "old.txt", "old");
    const Result result = Check({(work / "disc.iso").string(), "--install-tree", (work / "full").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");  // refused before the check
    EXPECT_NE(result.err.find("is not empty"), std::string::npos) << result.err;
    // old.txt is still the only thing in the folder: nothing was written into it.
    EXPECT_EQ(Tree(work / "full").size(), 1u);
}

// A list that copies one disc file many times writes far more than the
// disc holds: the report says how much, and the install tree is written
// only up to the limit.
TEST_F(CheckCli, TheInstallTreeIsWrittenOnlyUpToItsLimit)
{
    // One 10000-byte file copied 100 times: the install writes 100 * 10000 = 1000000 bytes.
    Write(work / "disc" / "BIG.BIN", std::string(10000, 'b'));
    std::string list;
    for (int i = 0; i < 100; ++i)
        list += "BIG.BIN C:\\COPIES\\" + std::to_string(i) + ".BIN\r\n";
    Write(work / "disc" / "L.LST", list);
    Xorriso(work / "disc", work / "disc.iso", "-J");
    const std::string image = (work / "disc.iso").string();
    const Result text = Check({image, "--list", "L.LST"});
    EXPECT_NE(text.out.find("\nThe install writes 1000000 bytes.\n"), std::string::npos) << text.out;
    EXPECT_EQ(nlohmann::json::parse(Check({image, "--list", "L.LST", "--json"}).out)["installBytes"], 1000000);

    const struct {
        const char *limit;
        int status;
        size_t files;
    } cases[] = {{"999999", 2, 0}, {"1000000", 0, 100}};
    for (const auto &c : cases) {
        const fs::path tree = work / (std::string("tree-") + c.limit);
        const Result result = Check({image, "--list", "L.LST", "--install-tree", tree.string(), "--install-limit", c.limit});
        EXPECT_EQ(result.status, c.status) << c.limit << ": " << result.err;
        if (c.status == 2)
            EXPECT_NE(result.err.find("the install writes 1000000 bytes, more than the limit of 999999"),
                      std::string::npos) << result.err;
        // A refused run may not even create C/COPIES, so a missing folder counts as 0 files.
        EXPECT_EQ(fs::exists(tree / "C" / "COPIES") ? Tree(tree / "C" / "COPIES").size() : 0u, c.files) << c.limit;
    }
}

TEST_F(CheckCli, TheProgramDispatchesCheckAndExitsWithItsStatus)
{
    // The menu's open line names a program that is not on the disc, so the check flags it and
    // exits 1.
    Write(work / "disc" / "autorun.inf", "[autorun]\r\nopen=Missing.exe\r\n");
    Xorriso(work / "disc", work / "disc.iso", "-J");
    const std::string command =
        std::string(KESTRIN_DISC_PROGRAM) + " check '" + (work / "disc.iso").string() + "' >/dev/null";
    // The built program runs in its own process, so what is checked here is its exit status, not
    // RunCheck's return value.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);

    // A report that cannot reach its reader is a failure, never a flag.
    const std::string full = std::string(KESTRIN_DISC_PROGRAM) + " check '" + (work / "disc.iso").string() +
                             "' >/dev/full 2>'" + (work / "err.txt").string() + "'";
    const int fullStatus = std::system(full.c_str());
    ASSERT_TRUE(WIFEXITED(fullStatus));
    EXPECT_EQ(WEXITSTATUS(fullStatus), 2);
    EXPECT_EQ(Read(work / "err.txt"),
              "kestrin-disc check: cannot write the report to standard output: No space left on device\n");
}

}  // namespace
