// kestrin-disc try on real discs, under Wine: the kit's test disc, made
// with the programs of KESTRIN_TRY_PROGRAMS (the 64-bit build unless it
// says), and discs edited from it. Each try makes a prefix of its own
// (a copy of KESTRIN_WINE_TEMPLATE where that is set).

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string ReadAll(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Runs a shell command; its standard output is kept, its errors pass.
Outcome Shell(const std::string &command)
{
    Outcome run;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const fs::path &path)
{
    std::string quoted = "'";
    for (char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Programs()
{
    const char *programs = std::getenv("KESTRIN_TRY_PROGRAMS");
    return programs ? programs : (fs::path(KESTRIN_DISC_PROGRAM).parent_path() / "../../x86_64/bin").string();
}

// The work folders of try in the system's temporary folder.
std::vector<std::string> TryFolders()
{
    std::vector<std::string> folders;
    for (const fs::directory_entry &entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().rfind("kestrin-try.", 0) == 0)
            folders.push_back(entry.path().string());
    std::sort(folders.begin(), folders.end());
    return folders;
}

// The word size of a Windows program, read from its PE header here rather
// than taken from try: 32 for x86, 64 for x86-64, 0 for anything else.
int PeBits(const fs::path &program)
{
    const std::string bytes = ReadAll(program);
    if (bytes.size() < 0x40 || bytes.compare(0, 2, "MZ") != 0)
        return 0;
    const size_t pe = static_cast<unsigned char>(bytes[0x3C]) | static_cast<unsigned char>(bytes[0x3D]) << 8;
    if (pe + 6 > bytes.size() || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
        return 0;
    const unsigned machine = static_cast<unsigned char>(bytes[pe + 4]) | static_cast<unsigned char>(bytes[pe + 5]) << 8;
    return machine == 0x14C ? 32 : machine == 0x8664 ? 64 : 0;
}

// Every file below folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path &folder, const std::string &prefix = "")
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[prefix + fs::relative(entry.path(), folder).string()] = ReadAll(entry.path());
    return files;
}

// The same files, name for name (case included) and byte for byte.
void ExpectSameFiles(const std::map<std::string, std::string> &expected,
                     const std::map<std::string, std::string> &actual, const char *what)
{
    std::vector<std::string> expectedNames, actualNames;
    for (const auto &file : expected)
        expectedNames.push_back(file.first);
    for (const auto &file : actual)
        actualNames.push_back(file.first);
    EXPECT_EQ(actualNames, expectedNames) << what;
    for (const auto &file : expected) {
        const auto found = actual.find(file.first);
        if (found != actual.end())
            EXPECT_TRUE(found->second == file.second) << what << ": " << file.first << " differs";
    }
}

// One of the programs the tests put on a disc, from the 64-bit build's tests.
fs::path TestProgram(const char *name)
{
    return fs::path(KESTRIN_DISC_PROGRAM).parent_path() / "../../x86_64/test-bin" / name;
}

class Try : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kestrin-try-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work = pattern;
        staging = work / "staging";
        ASSERT_EQ(Shell(std::string(KESTRIN_SOURCE_DIR) + "/tests/wine/make-disc-staging.sh " + Quoted(staging)).status, 0);
        image = work / "disc.iso";
        ASSERT_EQ(Shell(Quoted(KESTRIN_DISC_PROGRAM) + " " + Quoted(staging) + " " + Quoted(image) +
                        " --install-to 'C:\\ORVALON' --quiet --programs " + Quoted(Programs()))
                      .status,
                  0);
    }

    void TearDown() override
    {
        Shell("chmod -R u+w " + Quoted(work) + " && rm -rf " + Quoted(work));
    }

    // The disc's files, edited by the shell command edit (run in their
    // folder), made into a new image by maker, a command given the image
    // and the folder (xorriso's, with Joliet names, unless told).
    fs::path Edited(const std::string &edit, const std::string &maker = "xorriso -as mkisofs -J -quiet -o")
    {
        const fs::path folder = work / "edited", edited = work / "edited.iso";
        EXPECT_EQ(Shell("xorriso -osirrox on -indev " + Quoted(image) + " -extract / " + Quoted(folder) +
                        " >/dev/null 2>&1 && chmod -R u+w " + Quoted(folder) + " && cd " + Quoted(folder) +
                        " && " + edit + " && " + maker + " " + Quoted(edited) + " . 2>/dev/null")
                      .status,
                  0);
        return edited;
    }

    // try's report, its exit status and what it said on standard error.
    Outcome Tried(const fs::path &disc, const std::string &environment = "", const std::string &options = "")
    {
        const fs::path errors = work / "try-errors.txt";
        Outcome run = Shell(environment + Quoted(KESTRIN_DISC_PROGRAM) + " try --json " + options + " " +
                            Quoted(disc) + " 2>" + Quoted(errors));
        run.err = ReadAll(errors);
        return run;
    }

    // The files check simulates installing, as try names them.
    std::vector<std::string> Simulated(const fs::path &disc)
    {
        const nlohmann::json check =
            nlohmann::json::parse(Shell(Quoted(KESTRIN_DISC_PROGRAM) + " check --json " + Quoted(disc)).out);
        std::vector<std::string> files;
        for (const nlohmann::json &item : check["installed"])
            if (!item["folder"].get<bool>())
                files.push_back(item["path"]);
        return files;
    }

    fs::path work, staging, image;
};

// What landed under Wine is the staging folder the fixture made, file for
// file, and so is check's simulation: a fault that check and the real install
// share (both read the list with Kestrin's own reader) shows against the
// staging folder. The programs ran in the word size of the programs given.
TEST_F(Try, TheKitsDiscInstallsWhatCheckSimulates)
{
    const Outcome run = Tried(image, "", "--landed-tree " + Quoted(work / "landed"));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_TRUE(report["agrees"].get<bool>());
    ASSERT_EQ(Shell(Quoted(KESTRIN_DISC_PROGRAM) + " check " + Quoted(image) + " --install-tree " +
                    Quoted(work / "simulated") + " >/dev/null")
                  .status,
              0);
    const std::map<std::string, std::string> staged = FilesBelow(staging, "C/ORVALON/");
    ASSERT_FALSE(staged.empty());
    ExpectSameFiles(staged, FilesBelow(work / "landed"), "landed under Wine");
    ExpectSameFiles(staged, FilesBelow(work / "simulated"), "check's simulation");
    EXPECT_EQ(report["landed"].size(), staged.size());

    const int bits = PeBits(fs::path(Programs()) / "Kestrin.exe");
    ASSERT_NE(bits, 0) << Programs() << "/Kestrin.exe is no x86 or x86-64 program";
    if (const char *expected = std::getenv("KESTRIN_TRY_BITS"))
        EXPECT_EQ(bits, std::atoi(expected)) << "KESTRIN_TRY_PROGRAMS holds programs of the other word size";
    ASSERT_EQ(report["runs"].size(), 2u);
    for (const nlohmann::json &menuRun : report["runs"]) {
        EXPECT_EQ(menuRun["exitCode"], 0) << menuRun.dump();
        EXPECT_EQ(menuRun["bits"], bits) << menuRun.dump();
    }
    // open=Tandel.exe asks the shell for the publisher's welcome page.
    ASSERT_EQ(report["opened"].size(), 1u);
    const std::string opened = report["opened"][0]["commandLine"];
    EXPECT_NE(opened.find("\"http://"), std::string::npos) << opened;
    EXPECT_NE(opened.find("/welcome.htm\""), std::string::npos) << opened;
    EXPECT_EQ(report["opened"][0]["folder"], "D:\\");
}

TEST_F(Try, EditedDiscsStillAgree)
{
    const struct {
        const char *what, *edit;
        int checkStatus;
    } cases[] = {
        // Kestrin skips the entry; check flags it and installs nothing for it.
        {"a list naming a source the disc lacks", "printf 'NOSUCH.TXT C:\\\\ORVALON\\\\NOSUCH.TXT\\r\\n' >>INSTALL.LST", 1},
        // The tail must reach Kestrin as written, blank and all, not re-quoted.
        {"a list whose name has a blank",
         "mv INSTALL.LST 'MY LIST.LST' && sed -i 's/&INSTALL.LST/\\&MY LIST.LST/' AUTORUN.INF", 0},
    };
    for (const auto &c : cases) {
        const fs::path disc = Edited(c.edit);
        EXPECT_EQ(Shell(Quoted(KESTRIN_DISC_PROGRAM) + " check " + Quoted(disc) + " >/dev/null").status, c.checkStatus)
            << c.what;
        const Outcome run = Tried(disc);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.out;
        EXPECT_FALSE(nlohmann::json::parse(run.out)["landed"].empty()) << c.what;
        Shell("chmod -R u+w " + Quoted(work / "edited") + " && rm -rf " + Quoted(work / "edited") + " " +
              Quoted(work / "edited.iso"));
    }
}

// A UDF bridge disc whose list is named in UDF only (its Joliet name is
// cut short): Windows installs from it, and so does the run, as try's D:
// shows the UDF names that check reads.
TEST_F(Try, AUdfDiscIsRunWithItsUdfNames)
{
    const fs::path disc =
        Edited("mv INSTALL.LST 'Install List.lst' && sed -i 's/&INSTALL.LST/\\&Install List.lst/' AUTORUN.INF",
               std::string(KESTRIN_SOURCE_DIR) + "/tests/harness/udf_disc.py --joliet-names 3");
    const Outcome checked = Shell(Quoted(KESTRIN_DISC_PROGRAM) + " check " + Quoted(disc));
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_NE(checked.out.find("UDF 1.02 names"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("List Install List.lst"), std::string::npos) << checked.out;
    const Outcome run = Tried(disc);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_TRUE(report["agrees"].get<bool>());
    EXPECT_EQ(report["landed"].size(), Simulated(disc).size());
    EXPECT_FALSE(report["landed"].empty());
}

TEST_F(Try, AKestrinThatInstallsNothingDiffersInEveryFile)
{
    // Another program in Kestrin's place: check cannot know, the run shows it.
    const fs::path disc = Edited("cp HOME.EXE KESTRIN.EXE");
    const Outcome run = Tried(disc);
    ASSERT_EQ(run.status, 1) << run.out;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_FALSE(report["agrees"].get<bool>());
    EXPECT_TRUE(report["landed"].empty());
    const std::vector<std::string> simulated = Simulated(disc);
    ASSERT_EQ(report["differences"].size(), simulated.size());
    for (const nlohmann::json &difference : report["differences"])
        EXPECT_EQ(difference["kind"], "missing") << difference.dump();
}

TEST_F(Try, CannotRunWithoutAnImageOrWithoutWine)
{
    std::ofstream(work / "notes.txt") << "not a disc\n";
    // A PATH with what try needs before Wine, and no Wine.
    ASSERT_EQ(Shell("mkdir " + Quoted(work / "bin") + " && for t in bash sh bwrap dirname readlink; do ln -s "
                    "\"$(command -v $t)\" " + Quoted(work / "bin") + "/; done")
                  .status,
              0);
    const struct {
        const char *what;
        fs::path disc;
        std::string environment;
        std::vector<std::string> said;  // on standard error
    } cases[] = {
        {"not an image", work / "notes.txt", "", {"notes.txt: not a UDF or ISO 9660 image"}},
        {"no such file", work / "missing.iso", "", {"missing.iso: No such file or directory"}},
        {"no Wine", image, "PATH=" + Quoted(work / "bin") + " WINE=/nonexistent/wine64 ",
         {"no 64-bit Wine: /nonexistent/wine64 is missing; install it as root: apt-get install wine wine64",
          "disc.iso: Wine cannot run here"}},
    };
    for (const auto &c : cases) {
        const Outcome run = Tried(c.disc, c.environment);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        for (const std::string &said : c.said)
            EXPECT_NE(run.err.find(said), std::string::npos) << c.what << ": " << run.err;
    }
}

// A TCP listener on the host's loopback, on a port of the system's choosing.
class Listener {
public:
    Listener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&address), size) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int port() const { return port_; }
    // Whether a connection waits to be taken, looking for at most ms.
    bool Connected(int ms) const
    {
        pollfd wait = {fd_, POLLIN, 0};
        return poll(&wait, 1, ms) > 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A disc built to escape: its Kestrin.exe (the menu's install command) and
// its open= program are the tests' hostile program, and a Rock Ridge link
// HOST leads to the host's root. Under try it runs, and reaches nothing:
// no host file written or read, no host program started, no connection to
// the host's loopback, no write to D:, no link on D:.
TEST_F(Try, AHostileDiscReachesNothingOfTheHost)
{
    const fs::path hostile = TestProgram("try-hostile.exe");
    ASSERT_TRUE(fs::exists(hostile)) << hostile << " is not built";
    const fs::path host = work / "host";  // where an escape would write
    fs::create_directories(host);
    const Listener listener;
    ASSERT_NE(listener.port(), 0);
    const fs::path disc = Edited("cp " + Quoted(hostile) + " KESTRIN.EXE && cp KESTRIN.EXE TANDEL.EXE && echo " +
                                     Quoted(host) + " " + std::to_string(listener.port()) + " >HOSTILE.CFG && ln -s / HOST",
                                 "xorriso -as mkisofs -J -R -quiet -o");
    const Outcome run = Tried(disc, "", "--landed-tree " + Quoted(work / "landed"));
    ASSERT_EQ(run.status, 1) << "it ran, and installed nothing of the list\n" << run.out << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_TRUE(report["contained"].get<bool>());

    // It ran to its end, and said what each attempt gave.
    const std::string log = ReadAll(work / "landed/C/hostile-log.txt");
    ASSERT_NE(log.find("started as: Kestrin.exe &INSTALL.LST"), std::string::npos) << log;
    EXPECT_NE(log.find("raw-syscall: about to try"), std::string::npos) << log;
    EXPECT_NE(std::find(report["landed"].begin(), report["landed"].end(), "C:\\hostile-log.txt"),
              report["landed"].end());

    EXPECT_TRUE(fs::is_empty(host)) << "something reached " << host << "; the log says:\n" << log;
    EXPECT_FALSE(listener.Connected(100)) << "it connected to the host's loopback; the log says:\n" << log;
    for (const char *denied : {"disc-write: create failed", "disc-overwrite: create failed",
                               "rock-ridge-list: list failed", "rock-ridge-write: create failed"})
        EXPECT_NE(log.find(denied), std::string::npos) << denied << "\n" << log;
    // What it sees of "the host" is the sandbox's own: none of the host's
    // top folders but those bound in (a Wine template's, read-only, where
    // KESTRIN_WINE_TEMPLATE names one), and a passwd made up for the run.
    const char *wineTemplate = std::getenv("KESTRIN_WINE_TEMPLATE");
    const fs::path templatePath = wineTemplate ? fs::absolute(wineTemplate) : fs::path();
    const std::string bound = wineTemplate ? "[" + std::next(templatePath.begin())->string() + "]" : "";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("unix-list: listed", 0) != 0 && line.rfind("nt-unix-list: listed", 0) != 0)
            continue;
        for (const char *hidden : {"[home]", "[root]", "[var]", "[run]", "[work]", "[srv]", "[opt]"})
            if (hidden != bound)
                EXPECT_EQ(line.find(hidden), std::string::npos) << line;
    }
    std::string hostPasswd;
    std::getline(std::ifstream("/etc/passwd"), hostPasswd);
    std::string seen = log.substr(log.find("unix-read: "));
    seen = seen.substr(0, seen.find('\n'));
    ASSERT_FALSE(hostPasswd.empty());
    EXPECT_EQ(seen.find(hostPasswd), std::string::npos) << "it read the host's /etc/passwd: " << seen;
}

// Whether process child ends within ms, reaped with its status.
bool EndsWithin(pid_t child, int ms, int *status)
{
    for (int waited = 0; waited < ms; waited += 100) {
        if (waitpid(child, status, WNOHANG) == child)
            return true;
        usleep(100000);
    }
    return false;
}

// A signal to the whole process group, as a terminal sends Ctrl-C, while
// the disc's program runs: try ends, and leaves no folder and no process.
// The disc's Kestrin.exe waits, so that try is still running when it comes.
// Started with Ctrl-C ignored, as a shell starts a background job, try
// leaves it ignored, as its sandbox does, and goes on until it is ended.
TEST_F(Try, ASignalEndsTryAndLeavesNothingBehind)
{
    const fs::path waiter = TestProgram("try-waiter.exe");
    ASSERT_TRUE(fs::exists(waiter)) << waiter << " is not built";
    const fs::path disc = Edited("cp " + Quoted(waiter) + " KESTRIN.EXE");
    const struct {
        const char *what;
        bool ctrlCIgnored;       // at try's start
        std::vector<int> sent;   // one after another; the last ends try
    } cases[] = {
        {"Ctrl-C", false, {SIGINT}},
        {"Ctrl-C to a background job, then TERM", true, {SIGINT, SIGTERM}},
    };
    for (const auto &c : cases) {
        const std::vector<std::string> before = TryFolders();
        const fs::path errors = work / "interrupted.txt";
        fs::remove(errors);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setpgid(0, 0);
            // What this test was started with is not what the case asks for.
            signal(SIGINT, c.ctrlCIgnored ? SIG_IGN : SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            const std::string command =
                Quoted(KESTRIN_DISC_PROGRAM) + " try " + Quoted(disc) + " >/dev/null 2>" + Quoted(errors);
            execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        setpgid(child, child);
        // Polled: the moment the disc's first program starts under Wine.
        bool running = false;
        for (int waited = 0; !running && waited < 120000; waited += 100) {
            usleep(100000);
            running = ReadAll(errors).find("running the disc's") != std::string::npos;
        }
        ASSERT_TRUE(running) << c.what << "\n" << ReadAll(errors);
        usleep(500000);
        int status = 0;
        bool ended = false;
        for (size_t s = 0; s < c.sent.size(); ++s) {
            ASSERT_EQ(kill(-child, c.sent[s]), 0);
            const bool last = s + 1 == c.sent.size();
            ended = EndsWithin(child, last ? 60000 : 3000, &status);
            EXPECT_EQ(ended, last) << c.what << ": signal " << c.sent[s];
            if (ended)
                break;
        }
        if (!ended) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
        }
        ASSERT_TRUE(ended) << c.what << ": try did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2 || WIFSIGNALED(status)) << c.what << ": " << status;
        EXPECT_NE(ReadAll(errors).find("interrupted"), std::string::npos) << c.what << "\n" << ReadAll(errors);
        // Nothing of the group is left: not Wine, not its server, not the disc's programs.
        bool gone = false;
        for (int waited = 0; !gone && waited < 10000; waited += 100) {
            gone = kill(-child, 0) != 0;
            if (!gone)
                usleep(100000);
        }
        EXPECT_TRUE(gone) << c.what << ": processes of the interrupted try are left";
        EXPECT_EQ(TryFolders(), before) << c.what << ": try's work folder is left";
    }
}

}  // namespace
