// kestrin-disc from its command line to the image file: what is written,
// what is refused (exit 2, no image and no temporary file left, an older
// image kept), files that change while they are read, signals, the dry
// run, JSON and --quiet. Each test works in a fresh folder under the
// system's temporary folder; images are read back with xorriso.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

#include "make_cli.h"
#include "kit_files.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out, err;
};

class MakeCli : public testing::Test {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/kestrin-disc-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work = pattern;
        staging = work / "staging";
        programs = work / "programs";
        image = work / "out" / "disc.iso";
        fs::create_directories(staging / "site" / "pages");
        fs::create_directories(programs);
        fs::create_directories(image.parent_path());
        for (const char *program : {"Kestrin.exe", "Tandel.exe", "Home.exe"})
            Write(programs / program, std::string("MZ program ") + program);
        Write(staging / "site" / "index.html", "<html>index</html>\r\n");
        Write(staging / "site" / "pages" / "Read me first.htm", "read me");
    }

    void TearDown() override
    {
        fs::permissions(work, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(work);
    }

    static void Write(const fs::path &path, const std::string &bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    Result Run(std::vector<std::string> arguments, const DiscSeams &seams = {})
    {
        arguments.insert(arguments.begin(), "kestrin-disc");
        std::vector<const char *> argv;
        for (const std::string &a : arguments)
            argv.push_back(a.c_str());
        std::ostringstream out, err;
        const int status = RunMake(static_cast<int>(argv.size()), argv.data(), out, err, seams);
        return {status, out.str(), err.str()};
    }

    Result Make(std::vector<std::string> more = {}, const DiscSeams &seams = {})
    {
        std::vector<std::string> arguments = {staging, image, "--install-to", "C:\\ORVALON",
                                              "--programs", programs};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return Run(arguments, seams);
    }

    static std::string Read(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // An image from an earlier run at IMAGE, which every failure must keep.
    const std::string oldImage = "an older image, to be kept whole";
    void PlaceOldImage() { Write(image, oldImage); }
    void ExpectOnlyTheOldImage(const std::string &what)
    {
        EXPECT_EQ(OutputFolder(), std::vector<std::string>{"disc.iso"}) << what;
        EXPECT_EQ(Read(image), oldImage) << what;
    }

    // Every file and folder in the output folder, the image's included.
    std::vector<std::string> OutputFolder()
    {
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(image.parent_path()))
            names.push_back(entry.path().filename());
        return names;
    }

    // The names in the image as xorriso lists them.
    std::string ImageNames()
    {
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

    fs::path work, staging, programs, image;
};

TEST_F(MakeCli, WritesALevelOneImageWithTheKitInItsRoot)
{
    const Result result = Make();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{"disc.iso"});
    EXPECT_EQ(ImageNames(),
              "'/'\n'/AUTORUN.INF'\n'/HOME.EXE'\n'/INSTALL.LST'\n'/KESTRIN.EXE'\n'/SITE'\n"
              "'/SITE/INDEX.HTM'\n'/SITE/PAGES'\n'/SITE/PAGES/READ_ME_.HTM'\n'/TANDEL.EXE'\n");

    std::ifstream in(image, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The descriptor after the primary one ends the set: no Joliet volume.
    ASSERT_GT(bytes.size(), 18u * 2048);
    EXPECT_EQ(bytes.substr(16 * 2048, 6), "\x01" "CD001");
    EXPECT_EQ(bytes.substr(17 * 2048, 6), "\xFF" "CD001");
    EXPECT_EQ(bytes.find("RRIP_1991A"), std::string::npos) << "Rock Ridge";
    EXPECT_EQ(bytes.find("IEEE_P1282"), std::string::npos) << "Rock Ridge";
    EXPECT_NE(bytes.find("SITE\\PAGES\\READ_ME_.HTM C:\\ORVALON\\site\\pages\\Read me first.htm\r\n"),
              std::string::npos);
    EXPECT_NE(result.out.find("2 files"), std::string::npos) << result.out;
}

TEST_F(MakeCli, QuietSaysNothing)
{
    const Result result = Make({"--quiet"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

TEST_F(MakeCli, NoAutorunLeavesItOut)
{
    ASSERT_EQ(Make({"--no-autorun"}).status, 0);
    const std::string names = ImageNames();
    // The list is there: the image was made and could be read back.
    ASSERT_NE(names.find("'/INSTALL.LST'"), std::string::npos) << "no listing of the image: " << names;
    EXPECT_EQ(names.find("AUTORUN"), std::string::npos) << names;
}

struct RefusalCase {
    const char *what;
    void (*spoil)(MakeCli *test, std::vector<std::string> *more);
    const char *named;  // in the problem line
};

TEST_F(MakeCli, RefusalsExitWith2AndLeaveNoImage)
{
    // Each case spoils a fresh copy of the fixture.
    const RefusalCase cases[] = {
        {"a name outside code page 1252",
         [](MakeCli *t, std::vector<std::string> *) { Write(t->staging / "site" / "\xE6\x97\xA5.htm", "x"); },
         "site/\xE6\x97\xA5.htm: "},
        {"a link in the staging folder",
         [](MakeCli *t, std::vector<std::string> *) {
             fs::create_symlink("index.html", t->staging / "site" / "link.html");
         },
         "site/link.html: a link"},
        {"a program missing, found only when the image is made",
         [](MakeCli *t, std::vector<std::string> *) { fs::remove(t->programs / "Home.exe"); },
         "Home.exe: cannot be read"},
        {"a code page the kit cannot write",
         [](MakeCli *, std::vector<std::string> *more) { *more = {"--code-page", "850"}; }, "850"},
        {"an install path of more than 258 characters",
         [](MakeCli *t, std::vector<std::string> *) {
             Write(t->staging / "site" / "pages" / std::string(240, 'n'), "x");
         },
         "the install path has 262 characters"},
    };
    for (const RefusalCase &c : cases) {
        TearDown();
        SetUp();
        std::vector<std::string> more;
        c.spoil(this, &more);
        PlaceOldImage();
        const Result result = Make(more);
        EXPECT_EQ(result.status, 2) << c.what;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << c.what << ": " << result.err;
        ExpectOnlyTheOldImage(c.what);
    }
}

TEST_F(MakeCli, AFolderThatCannotBeWrittenIsRefused)
{
    image = work / "no such folder" / "disc.iso";
    const Result result = Make();
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("no such folder/disc.iso"), std::string::npos) << result.err;
}

TEST_F(MakeCli, DryRunShowsThePlanAndWritesNothing)
{
    const Result result = Run({staging, "--install-to", "C:\\ORVALON", "--dry-run"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(OutputFolder().empty());
    for (const char *shown : {
             "site/pages/Read me first.htm -> SITE\\PAGES\\READ_ME_.HTM -> C:\\ORVALON\\site\\pages\\Read me first.htm",
             "line 2: [SITE\\PAGES\\READ_ME_.HTM] -> [C:\\ORVALON\\site\\pages\\Read me first.htm]",
             "from [C:\\] > [ORVALON] > [site] > [pages]",
             "2 entries, clean",
             "shell\\install\\command=Kestrin.exe &INSTALL.LST",
         })
        EXPECT_NE(result.out.find(shown), std::string::npos) << shown << "\n" << result.out;
}

TEST_F(MakeCli, JsonGivesThePlanForScripts)
{
    const Result result = Run({staging, "--install-to", "C:\\ORVALON", "--dry-run", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json report = nlohmann::json::parse(result.out);
    EXPECT_EQ(report["volumeId"], "ORVALON");
    ASSERT_EQ(report["installList"].size(), 2u);
    // Each entry as kestrin-preview list --json gives it.
    EXPECT_EQ(report["installList"][1]["source"]["visible"], "SITE\\PAGES\\READ_ME_.HTM");
    EXPECT_EQ(report["installList"][1]["destination"]["visible"], "C:\\ORVALON\\site\\pages\\Read me first.htm");
    EXPECT_EQ(report["installList"][1]["copy"], "attempted");
    EXPECT_EQ(report["items"][0]["staged"], "site");
    EXPECT_EQ(report["items"][0]["disc"], "SITE");

    const Result refused = Run({staging, "--install-to", "C:", "--dry-run", "--json"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(nlohmann::json::parse(refused.out)["status"], 2);
}

// A name that is not UTF-8 is refused; the JSON report of it still parses,
// the bad byte shown as U+FFFD.
TEST_F(MakeCli, JsonOfANameThatIsNotUtf8IsARefusal)
{
    Write(staging / "site" / "caf\xE9.htm", "x");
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
TEST_F(MakeCli, AnImageInsideTheStagingFolderIsRefused)
{
    fs::create_symlink(staging, work / "alias");
    for (const fs::path &inside : {staging / "disc.iso", staging / "site" / ".." / "disc.iso",
                                   work / "alias" / "disc.iso"}) {
        image = inside;
        const Result result = Make();
        EXPECT_EQ(result.status, 2) << inside;
        EXPECT_NE(result.err.find("lies inside the staging folder"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(staging / "disc.iso")) << inside;
    }
    image = work / "staging-beside.iso";  // a name that merely starts alike
    EXPECT_EQ(Make().status, 0);
}

// A report that cannot be written fails the run, as the preview's does,
// and the image it would have reported stays where it is not: an older
// one at IMAGE is kept.
TEST_F(MakeCli, AnUnwritableReportExitsWith2AndKeepsTheOldImage)
{
    for (bool dryRun : {true, false}) {
        for (bool json : {false, true}) {
            const std::string what = std::string(dryRun ? "dry run" : "image") + (json ? ", json" : "");
            std::vector<std::string> arguments = {"kestrin-disc", staging, "--install-to", "C:\\ORVALON",
                                                  "--programs", programs};
            arguments.push_back(dryRun ? "--dry-run" : image.string());
            if (json)
                arguments.push_back("--json");
            std::vector<const char *> argv;
            for (const std::string &a : arguments)
                argv.push_back(a.c_str());
            PlaceOldImage();
            std::ostream full(nullptr);  // every write fails
            std::ostringstream err;
            EXPECT_EQ(RunMake(static_cast<int>(argv.size()), argv.data(), full, err), 2) << what;
            EXPECT_NE(err.str().find("cannot write the report"), std::string::npos) << err.str();
            ExpectOnlyTheOldImage(what);
        }
    }
}

TEST_F(MakeCli, WrongArgumentsAreRefused)
{
    EXPECT_EQ(Run({staging}).status, 2);                                        // no --install-to
    EXPECT_EQ(Run({staging, "--install-to", "C:\\ORVALON"}).status, 2);         // no IMAGE
    EXPECT_EQ(Run({staging, "--install-to", "C:\\ORVALON", "--code-page", "x"}).status, 2);
}

TEST_F(MakeCli, VersionIsTold)
{
    const Result result = Run({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("kestrin-disc ") + KESTRIN_VERSION + "\n");
}

// A staged file that is not, when it is read, what the walk listed: each
// case changes site/index.html at a point of the reading, through the
// reading seam, so the race comes out the same every run.
struct ChangeCase {
    const char *what;
    bool whileRead;  // else between the listing and the opening
    void (*change)(const fs::path &file);
    const char *why;
};

TEST_F(MakeCli, AFileNotAsListedFailsTheRunNamingIt)
{
    const ChangeCase cases[] = {
        {"cut short before it is read", false, [](const fs::path &f) { fs::resize_file(f, 3); },
         "changed since it was listed"},
        {"rewritten with as many bytes", false,
         [](const fs::path &f) {
             Write(f, std::string(fs::file_size(f), 'x'));
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             utimensat(AT_FDCWD, f.c_str(), times, 0);
         },
         "changed since it was listed"},
        {"cut short while it is read", true, [](const fs::path &f) { fs::resize_file(f, 4096); },
         "came out short"},
        {"grown while it is read", true,
         [](const fs::path &f) { std::ofstream(f, std::ios::app | std::ios::binary) << "more"; },
         "changed while it was read"},
        {"swapped for a FIFO", false,
         [](const fs::path &f) {
             fs::remove(f);
             mkfifo(f.c_str(), 0644);
         },
         "not a file or folder"},
        {"swapped for a link", false,
         [](const fs::path &f) {
             fs::rename(f, f.string() + ".moved");
             fs::create_symlink(f.filename().string() + ".moved", f);
         },
         "a link"},
        {"removed", false, [](const fs::path &f) { fs::remove(f); }, "cannot be read"},
    };
    for (const ChangeCase &c : cases) {
        for (ImageFile::Naming naming : {ImageFile::Naming::UnnamedWherePossible, ImageFile::Naming::Named}) {
            TearDown();
            SetUp();
            const fs::path file = staging / "site" / "index.html";
            Write(file, std::string(3 * 65536, 'i'));  // read in more than one piece
            PlaceOldImage();
            bool changed = false;
            const auto change = [&](const std::string &path) {
                if (path == file.string() && !changed) {
                    changed = true;
                    c.change(file);
                }
            };
            DiscSeams seams;
            seams.naming = naming;
            (c.whileRead ? seams.reading.afterRead : seams.reading.beforeOpen) = change;
            alarm(60);  // an open that blocks fails the test rather than hanging it
            const Result result = Make({}, seams);
            alarm(0);
            EXPECT_TRUE(changed) << c.what;
            EXPECT_EQ(result.status, 2) << c.what;
            EXPECT_EQ(result.err.rfind("kestrin-disc: " + file.string() + ": " + c.why, 0), 0u)
                << c.what << ": " << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << "one problem, one line:\n"
                                                                               << result.err;
            ExpectOnlyTheOldImage(c.what);
        }
    }
}

// Whether the file system under path makes unnamed files.
bool MakesUnnamedFiles(const fs::path &folder)
{
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// While the image is written, nothing new has a name at or beside IMAGE
// where the file system allows it; elsewhere its temporary name does.
TEST_F(MakeCli, NoNameExistsWhileTheImageIsWritten)
{
    for (ImageFile::Naming naming : {ImageFile::Naming::UnnamedWherePossible, ImageFile::Naming::Named}) {
        const bool unnamed = naming == ImageFile::Naming::UnnamedWherePossible;
        if (unnamed && !MakesUnnamedFiles(image.parent_path())) {
            ADD_FAILURE() << image.parent_path() << " makes no unnamed files: this case cannot be shown here";
            continue;
        }
        PlaceOldImage();
        std::vector<std::string> seen;
        DiscSeams seams;
        seams.naming = naming;
        seams.reading.afterRead = [&](const std::string &) {
            if (seen.empty())
                seen = OutputFolder();
        };
        const Result result = Make({"--quiet"}, seams);
        ASSERT_EQ(result.status, 0) << result.err;
        ASSERT_EQ(seen.size(), unnamed ? 1u : 2u);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen[0], "disc.iso");
        if (!unnamed)
            EXPECT_EQ(seen[1].rfind("disc.iso.partial-", 0), 0u) << seen[1];
        EXPECT_EQ(OutputFolder(), std::vector<std::string>{"disc.iso"});
        EXPECT_NE(Read(image), oldImage);
        EXPECT_EQ(fs::status(image).permissions() & fs::perms::others_read, fs::perms::others_read)
            << "an image is an ordinary file";
    }
}

// A signal that ends the run while the image is written leaves nothing
// beside IMAGE and keeps the older image: the run is a child process,
// which the signal ends from within the writing.
struct SignalCase {
    ImageFile::Naming naming;
    int signal;
};

TEST_F(MakeCli, ASignalLeavesNothingBehind)
{
    const SignalCase cases[] = {
        {ImageFile::Naming::Named, SIGINT},
        {ImageFile::Naming::Named, SIGTERM},
        {ImageFile::Naming::Named, SIGHUP},
        {ImageFile::Naming::UnnamedWherePossible, SIGKILL},  // only an unnamed file survives this
        {ImageFile::Naming::UnnamedWherePossible, SIGTERM},
    };
    for (const SignalCase &c : cases) {
        const std::string what = std::string(strsignal(c.signal)) +
                                 (c.naming == ImageFile::Naming::Named ? ", named" : ", unnamed");
        PlaceOldImage();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DiscSeams seams;
            seams.naming = c.naming;
            seams.reading.afterRead = [&](const std::string &) { raise(c.signal); };
            Make({"--quiet"}, seams);
            _exit(100);  // the signal did not end the run
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << what << ": status " << status;
        ExpectOnlyTheOldImage(what);
    }
}

// A write that fails once the image's file exists: the file size limit
// cuts it off (EFBIG, with SIGXFSZ ignored).
TEST_F(MakeCli, AWriteThatFailsKeepsTheOldImage)
{
    Write(staging / "site" / "large.bin", std::string(512 * 1024, 'l'));
    for (ImageFile::Naming naming : {ImageFile::Naming::UnnamedWherePossible, ImageFile::Naming::Named}) {
        PlaceOldImage();
        DiscSeams seams;
        seams.naming = naming;
        rlimit before;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit limited = before;
        limited.rlim_cur = 256 * 1024;
        const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const Result result = Make({}, seams);
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, previous);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(image.string() + ": cannot be written: File too large"), std::string::npos)
            << result.err;
        ExpectOnlyTheOldImage(naming == ImageFile::Naming::Named ? "named" : "unnamed");
    }
}

// Files of 4 GiB or more are refused by the dry run exactly as by the real
// run, naming the staged file (a sparse file: nothing is read).
TEST_F(MakeCli, AFileOf4GiBIsRefusedInTheDryRunToo)
{
    const fs::path big = staging / "site" / "big.bin";
    Write(big, "");
    fs::resize_file(big, uint64_t(1) << 32);
    PlaceOldImage();
    const Result dry = Run({staging, "--install-to", "C:\\ORVALON", "--dry-run"});
    const Result real = Make();
    for (const Result &result : {dry, real}) {
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err.rfind("kestrin-disc: site/big.bin: 4,294,967,296 bytes", 0), 0u) << result.err;
    }
    ExpectOnlyTheOldImage("4 GiB");
}

// One line a problem, whatever a name holds: a line feed in a staged name
// is shown as <LF> in the text, and kept as it is in JSON.
TEST_F(MakeCli, AControlCharacterInANameStaysOnItsLine)
{
    Write(staging / "site" / "two\nlines.htm", "x");
    const Result text = Make();
    EXPECT_EQ(text.status, 2);
    std::istringstream lines(text.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("kestrin-disc: ", 0), 0u) << text.err;
    EXPECT_NE(text.err.find("site/two<LF>lines.htm: "), std::string::npos) << text.err;

    const Result json = Make({"--json"});
    EXPECT_NE(nlohmann::json::parse(json.out)["problems"][0].get<std::string>().find("site/two\nlines.htm"),
              std::string::npos)
        << json.out;
}

// Sets an environment variable for one scope, and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const char *value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            old_ = old, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnvironment() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char *name_;
    std::string old_;
    bool had_ = false;
};

void SetModified(const fs::path &path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The recording time of the record named name (as recorded) in the folder
// whose record is at folderRecord; -1 when there is none. A level-1 image:
// its folders fit in one block.
time_t RecordTime(const std::string &image, size_t folderRecord, const std::string &name, size_t *record = nullptr)
{
    auto little = [&](size_t at) { return size_t(uint8_t(image[at])) | size_t(uint8_t(image[at + 1])) << 8 |
                                          size_t(uint8_t(image[at + 2])) << 16; };
    for (size_t at = little(folderRecord + 2) * 2048; uint8_t(image[at]) != 0; at += uint8_t(image[at])) {
        if (image.compare(at + 33, uint8_t(image[at + 32]), name) != 0)
            continue;
        if (record)
            *record = at;
        struct tm utc {};
        utc.tm_year = uint8_t(image[at + 18]);
        utc.tm_mon = uint8_t(image[at + 19]) - 1;
        utc.tm_mday = uint8_t(image[at + 20]);
        utc.tm_hour = uint8_t(image[at + 21]);
        utc.tm_min = uint8_t(image[at + 22]);
        utc.tm_sec = uint8_t(image[at + 23]);
        // The last byte is the offset from UTC in quarter hours.
        return timegm(&utc) - int8_t(image[at + 24]) * 15 * 60;
    }
    return -1;
}

// With SOURCE_DATE_EPOCH, the same staging gives the same bytes: touched in
// between, copied to another folder, made in another time zone.
TEST_F(MakeCli, OneEpochGivesTheSameImageEveryRun)
{
    const ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000");
    ASSERT_EQ(Make({"--quiet"}).status, 0);
    const std::string first = Read(image);
    SetModified(staging / "site" / "index.html", 1800000000);  // newer than the epoch: clamped
    ASSERT_EQ(Make({"--quiet"}).status, 0);
    EXPECT_TRUE(Read(image) == first) << "after a newer time on a staged file";

    // A copy keeping the files' times, in a folder of another name.
    fs::create_directories(work / "elsewhere");
    const std::string copy = "cp -a '" + staging.string() + "' '" + (work / "elsewhere" / "staged").string() + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    staging = work / "elsewhere" / "staged";
    const ScopedEnvironment zone("TZ", "America/New_York");
    tzset();
    const Result result = Make({"--quiet"});
    unsetenv("TZ");
    tzset();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(Read(image) == first) << "from another folder, in another time zone";
}

// Each staged file carries its own time, clamped to the epoch; folders
// and the kit's files carry the disc's time; the volume's dates are the
// disc's.
TEST_F(MakeCli, FilesCarryTheirStagingTimesClampedToTheEpoch)
{
    const time_t older = 1600000000, epoch = 1700000000, newer = 1750000000;
    SetModified(staging / "site" / "index.html", older);
    SetModified(staging / "site" / "pages" / "Read me first.htm", newer);
    const struct {
        const char *epoch;
        time_t index, readMe, disc;  // 0: the run's time, within the run
    } cases[] = {{"1700000000", older, epoch, epoch}, {nullptr, older, newer, 0}};
    for (const auto &c : cases) {
        const ScopedEnvironment set("SOURCE_DATE_EPOCH", c.epoch);
        const time_t before = time(nullptr);
        ASSERT_EQ(Make({"--quiet"}).status, 0);
        const time_t after = time(nullptr);
        const std::string disc = Read(image);
        const size_t root = 16 * 2048 + 156;
        size_t site = 0, pages = 0;
        const time_t siteTime = RecordTime(disc, root, "SITE", &site);
        RecordTime(disc, site, "PAGES", &pages);
        EXPECT_EQ(RecordTime(disc, site, "INDEX.HTM;1"), c.index) << (c.epoch ? c.epoch : "no epoch");
        EXPECT_EQ(RecordTime(disc, pages, "READ_ME_.HTM;1"), c.readMe) << (c.epoch ? c.epoch : "no epoch");
        for (time_t kit : {siteTime, RecordTime(disc, root, "KESTRIN.EXE;1"), RecordTime(disc, root, "AUTORUN.INF;1")}) {
            if (c.disc)
                EXPECT_EQ(kit, c.disc);
            else
                EXPECT_TRUE(kit >= before && kit <= after) << kit;
        }
        if (c.epoch)  // creation, modification and effective dates, in UTC
            for (size_t at : {813, 830, 864})
                EXPECT_EQ(disc.substr(16 * 2048 + at, 17), std::string("2023111422132000") + '\0') << at;
    }
}

TEST_F(MakeCli, AnEpochThatIsNoTimeIsRefused)
{
    for (const char *value : {"", "soon", "-1", "1.5e9", "17000000000", " 1700000000"}) {
        const ScopedEnvironment set("SOURCE_DATE_EPOCH", value);
        const Result result = Make();
        EXPECT_EQ(result.status, 2) << "[" << value << "]";
        EXPECT_EQ(result.err.rfind(std::string("kestrin-disc: SOURCE_DATE_EPOCH ") + value + ": not a time", 0), 0u)
            << result.err;
        EXPECT_EQ(OutputFolder(), std::vector<std::string>{}) << value;
    }
}

TEST_F(MakeCli, TheReportSaysWhichTimeTheDiscRecords)
{
    {
        const ScopedEnvironment set("SOURCE_DATE_EPOCH", "1700000000");
        EXPECT_NE(Make({"--dry-run"}).out.find("Disc time: 2023-11-14 22:13:20 UTC (SOURCE_DATE_EPOCH; staged "
                                               "files newer than it are recorded with it)\n"),
                  std::string::npos);
        const nlohmann::json report = nlohmann::json::parse(Make({"--dry-run", "--json"}).out);
        EXPECT_EQ(report["discTime"]["seconds"], 1700000000);
        EXPECT_EQ(report["discTime"]["from"], "SOURCE_DATE_EPOCH");
        EXPECT_NE(Make().out.find(", dated 2023-11-14 22:13:20 UTC (SOURCE_DATE_EPOCH"), std::string::npos);
    }
    const ScopedEnvironment unset("SOURCE_DATE_EPOCH", nullptr);
    EXPECT_NE(Make({"--dry-run"}).out.find(" UTC (this run's; staged files keep their own times)\n"), std::string::npos);
}

TEST(KitFiles, FoundBesideTheExecutableInstalledOrInABuildTree)
{
    EXPECT_EQ(KitFileCandidates("/usr/bin/kestrin-disc", "programs", "i686/bin"),
              (std::vector<std::string>{"/usr/share/kestrin/programs", "/i686/bin"}));
    EXPECT_EQ(KitFileCandidates("/home/me/kestrin/build/native/bin/kestrin-disc", "try-disc.sh",
                                "../scripts/try-disc.sh"),
              (std::vector<std::string>{"/home/me/kestrin/build/native/share/kestrin/try-disc.sh",
                                        "/home/me/kestrin/scripts/try-disc.sh"}));
}

// The real program, copied into an installed layout and into a build tree's
// layout, takes the programs beside it when --programs does not say.
TEST_F(MakeCli, TheProgramFindsTheProgramsBesideItself)
{
    struct Layout {
        const char *executable, *programs;
    };
    const Layout layouts[] = {{"usr/bin", "usr/share/kestrin/programs"},
                              {"build/native/bin", "build/i686/bin"}};
    for (const Layout &layout : layouts) {
        const fs::path bin = work / layout.executable, shipped = work / layout.programs;
        fs::create_directories(bin);
        fs::create_directories(shipped);
        fs::copy_file(KESTRIN_DISC_PROGRAM, bin / "kestrin-disc");
        for (const char *program : {"Kestrin.exe", "Tandel.exe", "Home.exe"})
            Write(shipped / program, std::string("MZ from ") + layout.programs + " " + program);
        const std::string command = (bin / "kestrin-disc").string() + " '" + staging.string() + "' '" +
                                    image.string() + "' --install-to 'C:\\ORVALON' --quiet";
        EXPECT_EQ(std::system(command.c_str()), 0) << layout.executable;
        EXPECT_NE(Read(image).find(std::string("MZ from ") + layout.programs + " Kestrin.exe"),
                  std::string::npos)
            << layout.executable;
        fs::remove_all(work / std::string(layout.executable).substr(0, std::string(layout.executable).find('/')));
    }
}

}  // namespace
