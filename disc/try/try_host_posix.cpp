/*
 * Runs child processes, holds back ending signals, describes this host to the sandbox and walks,
 * compares and copies trees of files, through POSIX calls and std::filesystem. RunChild and
 * SignalGuard build the same signal set through EndingSignals: INT, TERM and HUP, less any the
 * process was started ignoring. RunChild blocks that set plus SIGCHLD, waits with sigwait,
 * forwards each ending signal to the child and puts the caller's mask back afterwards. The file
 * helpers report failure as an empty result or a message text; only the TemporaryFolder
 * constructor throws.
 */
#include "try_host.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "windows_names.h"

namespace fs = std::filesystem;

namespace {

// The signals a try waits for rather than dying of. One that it was
// started ignoring (Ctrl-C in a shell's background job) is left ignored:
// blocked, it would still be taken by sigwait, while the sandbox, which
// inherits the ignoring, would never end for it.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Reads each signal's disposition without changing it (no new action is given); a signal whose
// disposition cannot be read is included.
sigset_t EndingSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kEndingSignals) {
        struct sigaction action = {};
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler != SIG_IGN)
            sigaddset(&signals, signal);
    }
    return signals;
}

// Runs in the forked child and never returns: it either becomes the program or ends with 127, the
// status RunChild returns and SandboxProblem reads as a missing program.
[[noreturn]] void StartChild(const std::vector<std::string> &argv, const std::string &outputPath,
                             const sigset_t &mask)
{
    // A child starts with none of them blocked, whatever its parent blocks.
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    const sigset_t ending = EndingSignals();
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    if (!outputPath.empty()) {
        // O_TRUNC replaces an earlier log at the same path; 0644 is further narrowed by the umask.
        const int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
            _exit(127);
        // After dup2, standard output holds its own copy of the file, so the first descriptor is
        // no longer needed.
        close(fd);
    }
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit rather than exit, so the forked copy neither flushes the parent's stdio buffers nor
    // runs its atexit handlers and destructors.
    _exit(127);
}

}  // namespace

int RunChild(const std::vector<std::string> &argv, const std::string &outputPath, bool *interrupted)
{
    // The signals wait, blocked, for sigwait below; the child gets the
    // caller's own mask back.
    sigset_t waited = EndingSignals(), old;
    // Blocking SIGCHLD and the ending signals before the fork keeps any that arrive before sigwait
    // pending instead of lost.
    sigaddset(&waited, SIGCHLD);
    sigprocmask(SIG_BLOCK, &waited, &old);
    const pid_t child = fork();
    if (child == 0)
        StartChild(argv, outputPath, old);
    int status = -1;
    while (child > 0) {
        int signal = 0;
        // Fails where SIGCHLD was ignored from the start: the child is gone, unseen.
        const pid_t ended = waitpid(child, &status, WNOHANG);
        // On a waitpid error, status keeps its -1 and the call returns -1.
        if (ended == child || ended < 0)
            break;
        sigwait(&waited, &signal);
        if (signal != SIGCHLD) {
            // The same signal is passed on, and the loop keeps waiting for the child to end.
            kill(child, signal);
            *interrupted = true;
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (child < 0 || status < 0)
        return -1;
    // For example, exit(3) gives 3, and death by SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

SignalGuard::SignalGuard()
{
    const sigset_t ending = EndingSignals();
    // No handler is installed: a signal that arrives stays pending, and Caught can see it.
    sigprocmask(SIG_BLOCK, &ending, nullptr);
}

SignalGuard::~SignalGuard()
{
    const sigset_t ending = EndingSignals();
    const timespec now = {0, 0};
    // A zero timeout takes each pending ending signal without waiting, so unblocking it next
    // cannot deliver it and end the process.
    while (sigtimedwait(&ending, nullptr, &now) > 0) {
    }
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

bool SignalGuard::Caught() const
{
    sigset_t pending;
    // Only signals in the current ending set count, so one that is ignored and pending reports
    // nothing.
    sigpending(&pending);
    const sigset_t ending = EndingSignals();
    for (int signal : kEndingSignals)
        if (sigismember(&ending, signal) && sigismember(&pending, signal))
            return true;
    return false;
}

HostLayout ReadHostLayout()
{
    HostLayout host;
    for (const std::string &name : ProgramFolders()) {
        const fs::path path = "/" + name;
        std::error_code error;
        // The link test comes first because is_directory follows links; a name that is neither a
        // link nor a folder, or one that cannot be read, is left out.
        if (fs::is_symlink(path, error))
            host.links.emplace_back(name, fs::read_symlink(path, error).string());
        else if (fs::is_directory(path, error))
            host.folders.push_back(name);
    }
    for (const std::string &path : EtcPathsForWine())
        if (access(path.c_str(), F_OK) == 0)
            host.etc.push_back(path);
    return host;
}

std::string UserName()
{
    const passwd *user = getpwuid(getuid());
    // Falls back to "user" when there is no passwd entry or its name is empty.
    return user && user->pw_name[0] ? user->pw_name : "user";
}

std::string WriteMadeUpEtc(const std::string &folder)
{
    const std::string problem = MakeFolder(folder);
    if (!problem.empty())
        return problem;
    const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid()), name = UserName();
    // With uid and gid 1000, the passwd line reads NAME:x:1000:1000::/nonexistent:/bin/sh.
    std::ofstream(folder + "/passwd") << name << ":x:" << uid << ":" << gid << "::/nonexistent:/bin/sh\n";
    std::ofstream(folder + "/group") << name << ":x:" << gid << ":\n";
    return std::ifstream(folder + "/group") ? "" : folder + ": cannot be written";
}

std::string SandboxProblem(const std::vector<std::string> &sandbox, const std::string &work, bool *interrupted)
{
    // "sh" becomes $0 and the sandbox command becomes "$@"; 2>&1 sends its errors into the log,
    // and exec makes its status the wrapper's own.
    std::vector<std::string> probe = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};
    probe.insert(probe.end(), sandbox.begin(), sandbox.end());
    probe.push_back("true");
    const std::string log = work + "/sandbox.log";
    const int status = RunChild(probe, log, interrupted);
    if (status == 0)
        return "";
    std::string said;
    std::getline(std::ifstream(log), said);
    // 127 comes from the shell when it cannot find the program, or from StartChild; only the log's
    // first line is quoted.
    const std::string what = status == 127 ? "bubblewrap is not installed" : "no sandbox can be made here (" + said + ")";
    return what + ": install bubblewrap as root (apt-get install bubblewrap), or give --no-sandbox to run the "
                  "disc's programs with your rights";
}

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (fs::temp_directory_path() / "kestrin-try.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and makes the folder with mode 0700.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder in " + fs::temp_directory_path().string());
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code error;
    // The disc's files are read-only once extracted.
    for (fs::recursive_directory_iterator it(path_, error), end; !error && it != end; it.increment(error))
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
}

std::vector<std::string> FilesBelow(const std::string &folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && !it->is_symlink())
            files.push_back(it->path().lexically_relative(folder).generic_string());
    // The paths are sorted so that two trees can be compared in step; an error stops the walk with
    // what was found so far.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> FoldersIn(const std::string &folder)
{
    std::vector<std::string> folders;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory())
            folders.push_back(it->path().filename().string());
    return folders;
}

bool SameFileBytes(const std::string &a, const std::string &b)
{
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    if (!first || !second)
        return false;
    // The four-iterator form is false for files of different lengths; a file that cannot be opened
    // makes the answer false, even when both are missing.
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

std::string CopyTree(const std::string &from, const std::string &to)
{
    std::error_code error;
    std::filesystem::create_directories(to, error);
    if (!error)
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
    return error ? to + ": cannot be written: " + error.message() : "";
}

std::string CopyFile(const std::string &from, const std::string &to)
{
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return error ? to + ": cannot be written: " + error.message() : "";
}

bool IsFolder(const std::string &path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

std::string MakeFolder(const std::string &path)
{
    std::error_code error;
    fs::create_directories(path, error);
    return error ? path + ": cannot be made: " + error.message() : "";
}

std::string ReadFileStart(const std::string &path, size_t limit)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes(limit, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(limit));
    // For example, limit 512 and a 100-byte file give 100 bytes; a file that cannot be opened
    // gives gcount 0 and so an empty result.
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(0, file.gcount())));
    return bytes;
}

std::string FindCaseless(const std::string &root, const std::string &windowsPath)
{
    fs::path at = root;
    size_t start = 0;
    // The <= lets the name after the last separator be handled; std::min turns npos into the
    // text's end.
    while (start <= windowsPath.size()) {
        const size_t end = std::min(windowsPath.size(), windowsPath.find_first_of("\\/", start));
        const std::string name = windowsPath.substr(start, end - start);
        start = end + 1;
        // A leading, trailing or doubled separator yields an empty name, which is passed over; an
        // empty windowsPath returns root itself.
        if (name.empty())
            continue;
        std::error_code error;
        fs::path found;
        // With "Setup\Data.CAB", "Setup" is matched in root's listing, then "Data.CAB" inside it;
        // a folder that cannot be listed finds nothing and gives "".
        for (fs::directory_iterator it(at, error), last; !error && it != last; it.increment(error))
            if (SameFoldedName(it->path().filename().string(), name))
                found = it->path();
        if (found.empty())
            return "";
        at = found;
    }
    return at.string();
}
