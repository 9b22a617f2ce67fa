#include "image_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <random>

namespace {

const int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// The temporary name a signal removes. A signal handler can reach nothing
// but such a static; one image is written at a time.
char guardedName[PATH_MAX];
volatile sig_atomic_t nameGuarded = 0;

extern "C" void RemoveTemporaryAndEnd(int signal)
{
    if (nameGuarded)
        unlink(guardedName);
    std::signal(signal, SIG_DFL);
    raise(signal);  // delivered once this handler returns
}

// Signals that would end the program wait while a name is made and guarded.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int s : kSignals)
            sigaddset(&held, s);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string Why(const std::string &path, int error)
{
    return path + ": cannot be written: " + std::strerror(error);
}

}  // namespace

ImageFile::ImageFile(std::string image, Naming naming) : image_(std::move(image))
{
    if (naming == Naming::UnnamedWherePossible) {
        // O_TMPFILE asks for read and write access; the mode goes through the umask.
        fd_ = open(FolderOf(image_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        const int error = errno;
        if (fd_ >= 0)
            return;
        // These say that the file system (or kernel) makes no unnamed files.
        if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
            problem_ = image_ + ": no file can be made beside it: " + std::strerror(error);
            return;
        }
    }
    MakeNamed();
}

bool ImageFile::MakeNamed()
{
    std::string name = image_ + ".partial-XXXXXX";
    SignalsHeld held;
    fd_ = mkstemp(&name[0]);
    if (fd_ < 0) {
        problem_ = image_ + ": no file can be made beside it: " + std::strerror(errno);
        return false;
    }
    Guard(name);
    return true;
}

// Links the unnamed file in under a fresh temporary name, so that it can
// then be renamed over IMAGE, which a link cannot replace.
bool ImageFile::NameUnnamed()
{
    std::random_device device;
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(device() & 0xFFFFFF));
        const std::string name = image_ + ".partial-" + suffix;
        SignalsHeld held;
        int linked = linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT)  // no /proc: the call that needs privileges
            linked = linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            Guard(name);
            return true;
        }
        if (errno != EEXIST) {
            problem_ = Why(image_, errno);
            return false;
        }
    }
    problem_ = image_ + ": no free temporary name beside it";
    return false;
}

void ImageFile::Guard(const std::string &name)
{
    temporary_ = name;
    if (name.size() >= sizeof guardedName)
        return;  // not guarded; no path of the file system is this long
    std::memcpy(guardedName, name.c_str(), name.size() + 1);
    nameGuarded = 1;
    struct sigaction action = {};
    action.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &action, &previous_[i]);
}

void ImageFile::Unguard()
{
    if (!nameGuarded)
        return;
    SignalsHeld held;
    nameGuarded = 0;
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &previous_[i], nullptr);
}

std::string ImageFile::Commit()
{
    if (fd_ < 0)
        return problem_;
    if (fsync(fd_) != 0)
        problem_ = Why(image_, errno);
    if (problem_.empty() && temporary_.empty())
        NameUnnamed();
    if (problem_.empty()) {
        // mkstemp makes a file for its owner alone; an image is an ordinary file.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
        if (rename(temporary_.c_str(), image_.c_str()) != 0) {
            problem_ = Why(image_, errno);
        } else {
            temporary_.clear();
            Unguard();
        }
    }
    if (close(fd_) != 0 && problem_.empty())
        problem_ = Why(image_, errno);
    fd_ = -1;
    return problem_;
}

ImageFile::~ImageFile()
{
    if (fd_ >= 0)
        close(fd_);
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    Unguard();
}
