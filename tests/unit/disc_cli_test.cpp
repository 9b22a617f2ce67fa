// kestrin-disc from its command line to the image file: what is written,
// what is refused (exit 2, no image and no temporary file left), the dry
// run, JSON and --quiet. Each test works in a fresh folder under the
// system's temporary folder; images are read back with xorriso.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "disc_cli.h"

namespace fs = std::filesystem;

namespace {

// The exit status and the text that RunDisc wrote to each of its two streams, kept so that a test
// can check all three after the call.
struct Result {
    int status;
    std::string out, err;
};

// SetUp builds a small kit for each test. The staging folder holds a site with two files, the
// programs folder holds three program files, and an empty out folder waits for the image. Tests
// change this setup before calling Make or Run.
class DiscCli : public testing::Test {
public:
    void SetUp() override
    {
        // mkdtemp needs a writable array, because it replaces the XXXXXX in place and creates the
        // folder, so the array then holds the new path.
        char pattern[] = "/tmp/kestrin-disc-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work = pattern;
        staging = work / "staging";
        programs = work / "programs";
        // The image gets an out folder of its own so that OutputFolder can show that nothing but
        // the image, or nothing at all, was left beside it.
        image = work / "out" / "disc.iso";
        fs::create_directories(staging / "site" / "pages");
        fs::create_directories(programs);
        fs::create_directories(image.parent_path());
        // The programs hold only a line of text: the tests check the names on the disc, not what
        // the programs contain.
        for (const char *program : {"Kestrin.exe", "Tandel.exe", "Home.exe"})
            Write(programs / program, std::string("MZ program ") + program);
        Write(staging / "site" / "index.html", "<html>index</html>\r\n");
        // The blanks make the staged name, the 8.3 disc name READ_ME_.HTM and the install path all
        // differ, which the listing and the INSTALL.LST checks rely on.
        Write(staging / "site" / "pages" / "Read me first.htm", "read me");
    }

    void TearDown() override
    {
        // Full owner rights on work itself let remove_all open and delete it even if its
        // permissions were narrowed.
        fs::permissions(work, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(work);
    }

    static void Write(const fs::path &path, const std::string &bytes)
    {
        // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
        // before the next line runs. Write failures are not checked.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The argv pointers point into arguments, which outlives the RunDisc call, so they stay valid.
    // Output goes to string streams and not to the process's own stdout or stderr.
    Result Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "kestrin-disc");
        std::vector<const char *> argv;
        for (const std::string &a : arguments)
            argv.push_back(a.c_str());
        std::ostringstream out, err;
        const int status = RunDisc(static_cast<int>(argv.size()), argv.data(), out, err);
        return {status, out.str(), err.str()};
    }

    // This is a complete command line for writing an image: staging, image, install root
    // C:\ORVALON and the programs folder. Each test's extra options are appended after these.
    Result Make(std::vector<std::string> more = {})
    {
        std::vector<std::string> arguments = {staging, image, "--install-to", "C:\\ORVALON",
                                              "--programs", programs};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return Run(arguments);
    }

    // Every file and folder in the output folder, the image's included.
    std::vector<std::string> OutputFolder()
    {
        std::vector<std::string> names;
        // directory_iterator throws if the folder is missing, so this is only called while out
        // exists. Its order is unspecified, but the tests only compare against one name or none.
        for (const fs::directory_entry &entry : fs::directory_iterator(image.parent_path()))
            names.push_back(entry.path().filename());
        return names;
    }

    // The names in the image as xorriso lists them.
    std::string ImageNames()
    {
        // The single quotes keep the path as one shell word. stderr is discarded, so an image that
        // cannot be read gives an empty or partial listing rather than an error.
        const std::string command = "xorriso -indev '" + image.string() + "' -find / 2>/dev/null";
        std::string listing;
        if (FILE *pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                listing.append(buffer, n);
            pclose(pipe);
        }
        return listing;
    }

    // SetUp sets these paths; a test may point image somewhere else before calling Make.
    fs::path work, staging, programs, image;
};

TEST_F(DiscCli, WritesALevelOneImageWithTheKitInItsRoot)
{
    const Result result = Make();
    ASSERT_EQ(result.status, 0) << result.err;
    // Only disc.iso is present: no temporary file is left beside it.
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{"disc.iso"});
    // Names are upper-case 8.3 names: index.html becomes INDEX.HTM. The three programs,
    // INSTALL.LST and AUTORUN.INF sit in the root, and xorriso lists them in sorted order.
    EXPECT_EQ(ImageNames(),
              "'/'\n'/AUTORUN.INF'\n'/HOME.EXE'\n'/INSTALL.LST'\n'/KESTRIN.EXE'\n'/SITE'\n"
              "'/SITE/INDEX.HTM'\n'/SITE/PAGES'\n'/SITE/PAGES/READ_ME_.HTM'\n'/TANDEL.EXE'\n");

    std::ifstream in(image, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The descriptor after the primary one ends the set: no Joliet volume.
    ASSERT_GT(bytes.size(), 18u * 2048);
    // ISO 9660 sectors are 2048 bytes and the descriptors start at sector 16, byte 32768. Type 1
    // there is the primary volume descriptor.
    EXPECT_EQ(bytes.substr(16 * 2048, 6), "\x01" "CD001");
    EXPECT_EQ(bytes.substr(17 * 2048, 6), "\xFF" "CD001");
    // Searching the whole image for either Rock Ridge identifier shows that no Rock Ridge records
    // were written.
    EXPECT_EQ(bytes.find("RRIP_1991A"), std::string::npos) << "Rock Ridge";
    EXPECT_EQ(bytes.find("IEEE_P1282"), std::string::npos) << "Rock Ridge";
    // INSTALL.LST is stored as raw bytes: a disc path, one blank, the install path, then CRLF.
    EXPECT_NE(bytes.find("SITE\\PAGES\\READ_ME_.HTM C:\\ORVALON\\site\\pages\\Read me first.htm\r\n"),
              std::string::npos);
    // The staging folder holds two files: index.html and Read me first.htm.
    EXPECT_NE(result.out.find("2 files"), std::string::npos) << result.out;
}

TEST_F(DiscCli, QuietSaysNothing)
{
    const Result result = Make({"--quiet"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

TEST_F(DiscCli, NoAutorunLeavesItOut)
{
    ASSERT_EQ(Make({"--no-autorun"}).status, 0);
    const std::string names = ImageNames();
    // The list is there: the image was made and could be read back.
    ASSERT_NE(names.find("'/INSTALL.LST'"), std::string::npos) << "no listing of the image: " << names;
    EXPECT_EQ(names.find("AUTORUN"), std::string::npos) << names;
}

// spoil changes the fresh fixture or fills in the extra options, and named is text that the error
// stream must contain.
struct RefusalCase {
    const char *what;
    void (*spoil)(DiscCli *test, std::vector<std::string> *more);
    const char *named;  // in the problem line
};

TEST_F(DiscCli, RefusalsExitWith2AndLeaveNoImage)
{
    // Each case spoils a fresh copy of the fixture.
    const RefusalCase cases[] = {
        {"a name outside code page 1252",
         [](DiscCli *t, std::vector<std::string> *) { Write(t->staging / "site" / "\xE6\x97\xA5.htm", "x"); },
         "site/\xE6\x97\xA5.htm: "},
        {"a link in the staging folder",
         [](DiscCli *t, std::vector<std::string> *) {
             // The link target is relative, so it points at index.html beside it.
             fs::create_symlink("index.html", t->staging / "site" / "link.html");
         },
         "site/link.html: a link"},
        {"a program missing, found only when the image is made",
         [](DiscCli *t, std::vector<std::string> *) { fs::remove(t->programs / "Home.exe"); },
         "Home.exe: cannot be read"},
        {"a code page the kit cannot write",
         [](DiscCli *, std::vector<std::string> *more) { *more = {"--code-page", "850"}; }, "850"},
        {"an install path of more than 258 characters",
         [](DiscCli *t, std::vector<std::string> *) {
             Write(t->staging / "site" / "pages" / std::string(240, 'n'), "x");
         },
         "the install path has 262 characters"},
    };
    for (const RefusalCase &c : cases) {
        // TearDown then SetUp makes a new temporary folder, so no case sees what an earlier case
        // spoiled.
        TearDown();
        SetUp();
        std::vector<std::string> more;
        c.spoil(this, &more);
        const Result result = Make(more);
        EXPECT_EQ(result.status, 2) << c.what;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << c.what << ": " << result.err;
        EXPECT_TRUE(OutputFolder().empty()) << c.what;
    }
}

TEST_F(DiscCli, AFolderThatCannotBeWrittenIsRefused)
{
    // The folder is never created. OutputFolder is not called here, because iterating a missing
    // folder would throw.
    image = work / "no such folder" / "disc.iso";
    const Result result = Make();
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("no such folder/disc.iso"), std::string::npos) << result.err;
}

TEST_F(DiscCli, DryRunShowsThePlanAndWritesNothing)
{
    // A dry run needs neither an image path nor --programs, and writes nothing.
    const Result result = Run({staging, "--install-to", "C:\\ORVALON", "--dry-run"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(OutputFolder().empty());
    // The expected output shows each file's mapping, the list line as Kestrin reads it, the folder
    // chain below the drive, the check's summary and the autorun install command.
    for (const char *shown : {
             "site/pages/Read me first.htm -> SITE\\PAGES\\READ_ME_.HTM -> C:\\ORVALON\\site\\pages\\Read me first.htm",
             "line 2: [SITE\\PAGES\\READ_ME_.HTM] -> [C:\\ORVALON\\site\\pages\\Read me first.htm]",
             "from [C:\\] > [ORVALON] > [site] > [pages]",
             "2 entries, clean",
             "shell\\install\\command=Kestrin.exe &INSTALL.LST",
         })
        EXPECT_NE(result.out.find(shown), std::string::npos) << shown << "\n" << result.out;
}

TEST_F(DiscCli, JsonGivesThePlanForScripts)
{
    const Result result = Run({staging, "--install-to", "C:\\ORVALON", "--dry-run", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json report = nlohmann::json::parse(result.out);
    EXPECT_EQ(report["volumeId"], "ORVALON");
    ASSERT_EQ(report["installList"].size(), 2u);
    EXPECT_EQ(report["installList"][1]["source"], "SITE\\PAGES\\READ_ME_.HTM");
    EXPECT_EQ(report["installList"][1]["destination"], "C:\\ORVALON\\site\\pages\\Read me first.htm");
    // items[0] is the staged folder site, shown with its disc name.
    EXPECT_EQ(report["items"][0]["staged"], "site");
    EXPECT_EQ(report["items"][0]["disc"], "SITE");

    // A root without folders is refused, yet stdout still holds a JSON report whose status is 2.
    const Result refused = Run({staging, "--install-to", "C:", "--dry-run", "--json"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(nlohmann::json::parse(refused.out)["status"], 2);
}

// A name that is not UTF-8 is refused; the JSON report of it still parses,
// the bad byte shown as U+FFFD.
TEST_F(DiscCli, JsonOfANameThatIsNotUtf8IsARefusal)
{
    // A lone 0xE9 byte is not valid UTF-8.
    Write(staging / "site" / "caf\xE9.htm", "x");
    // The same refusal is checked both for the dry run and for writing the image.
    for (bool dryRun : {true, false}) {
        const Result result = dryRun ? Run({staging, "--install-to", "C:\\ORVALON", "--dry-run", "--json"})
                                     : Make({"--json"});
        EXPECT_EQ(result.status, 2) << result.err;
        const nlohmann::json report = nlohmann::json::parse(result.out);
        EXPECT_NE(report["problems"][0].get<std::string>().find("caf\xEF\xBF\xBD.htm"), std::string::npos)
            << result.out;
        EXPECT_TRUE(OutputFolder().empty());
    }
}

// An image written into the staging folder would be staged itself for the
// next disc: refused, however the path is spelled.
TEST_F(DiscCli, AnImageInsideTheStagingFolderIsRefused)
{
    // The alias is a third spelling of the staging folder, besides the direct path and the path
    // through "..".
    fs::create_symlink(staging, work / "alias");
    for (const fs::path &inside : {staging / "disc.iso", staging / "site" / ".." / "disc.iso",
                                   work / "alias" / "disc.iso"}) {
        image = inside;
        const Result result = Make();
        EXPECT_EQ(result.status, 2) << inside;
        EXPECT_NE(result.err.find("lies inside the staging folder"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(staging / "disc.iso")) << inside;
    }
    // staging-beside.iso shares the characters "staging" with the staging folder but is not inside
    // it, so the check must compare whole path parts and this run must succeed.
    image = work / "staging-beside.iso";  // a name that merely starts alike
    EXPECT_EQ(Make().status, 0);
}

// A report that cannot be written fails the run, as the preview's does.
TEST_F(DiscCli, AnUnwritableReportExitsWith2)
{
    // RunDisc is called directly, without Run, so that a failing stream can be passed for stdout.
    const std::string arguments[] = {"kestrin-disc", staging, "--install-to", "C:\\ORVALON", "--dry-run"};
    for (bool json : {false, true}) {
        std::vector<const char *> argv;
        // argv is rebuilt on each pass, so --json is added on the second pass only.
        for (const std::string &a : arguments)
            argv.push_back(a.c_str());
        if (json)
            argv.push_back("--json");
        // A std::ostream made with a null buffer starts with badbit set.
        std::ostream full(nullptr);  // every write fails
        std::ostringstream err;
        EXPECT_EQ(RunDisc(static_cast<int>(argv.size()), argv.data(), full, err), 2) << json;
        EXPECT_NE(err.str().find("cannot write the report"), std::string::npos) << err.str();
    }
}

TEST_F(DiscCli, WrongArgumentsAreRefused)
{
    EXPECT_EQ(Run({staging}).status, 2);                                        // no --install-to
    EXPECT_EQ(Run({staging, "--install-to", "C:\\ORVALON"}).status, 2);         // no IMAGE
    // The code page is not a number.
    EXPECT_EQ(Run({staging, "--install-to", "C:\\ORVALON", "--code-page", "x"}).status, 2);
}

}  // namespace
