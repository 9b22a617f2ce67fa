/*
 * Walks a staging folder into a list of folders and regular files with their sizes and
 * modification times, then reads each listed file back while checking that it has not changed.
 * WalkStaging checks the root, and WalkFolder recurses depth first, sorting each folder's names by
 * byte so the order does not depend on the file system. Each entry it cannot take adds a problem
 * line naming the path, and the walk goes on. ListFile records one file by its resolved path.
 * StagedFileReader is given a path, size and time from such a listing; Open, Read and Close run in
 * that order, and each checks the file against the listing, keeping only the first problem.
 */
#include "staging_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Nanoseconds since the epoch, e.g. 2 s and 5 ns give 2000000005. The value is compared for exact
// equality, so the listing and the reader must both come through here.
int64_t Modified(const struct stat &info)
{
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Opens path for reading if it is a regular file, judged by what was opened
// rather than by a listing that may be stale: a link is not followed and a
// FIFO or device swapped in cannot block the open. Returns the descriptor,
// or -1 with why.
int OpenRegularFile(const std::string &path, struct stat *info, std::string *why)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *why = errno == ELOOP ? "a link; a disc holds no links, stage the file itself"
                              : std::string("cannot be read: ") + std::strerror(errno);
        return -1;
    }
    // fstat looks at the descriptor, so it judges the file that was actually opened. On a mismatch
    // the descriptor is closed before returning, so none is left open.
    if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
        *why = "not a file or folder";
        close(fd);
        return -1;
    }
    return fd;
}

// relative is empty for the root and otherwise a slash-joined path below staging. Items record the
// relative path; problem lines record the full path.
void WalkFolder(const std::string &staging, const std::string &relative, StagingWalk *walk)
{
    const std::string folder = relative.empty() ? staging : staging + "/" + relative;
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        walk->problems.push_back(folder + ": cannot be read: " + std::strerror(errno));
        return;
    }
    // All names are gathered and the stream closed before recursing, so no directory stays open
    // down the recursion. std::sort on std::string orders by byte, e.g. "B" before "a".
    std::vector<std::string> names;
    while (dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());

    for (const std::string &name : names) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        const std::string full = staging + "/" + path;
        struct stat info;
        std::string why;
        // lstat, not stat, so a link is seen and reported as a link rather than followed.
        if (lstat(full.c_str(), &info) != 0) {
            walk->problems.push_back(full + ": cannot be read: " + std::strerror(errno));
        } else if (S_ISDIR(info.st_mode)) {
            // A folder is pushed before its entries, so in items every folder comes before what it
            // holds.
            walk->items.push_back({path, true, 0, 0});
            WalkFolder(staging, path, walk);
        } else if (S_ISLNK(info.st_mode)) {
            walk->problems.push_back(full + ": a link; a disc holds no links, stage the file itself");
        } else if (!S_ISREG(info.st_mode)) {
            walk->problems.push_back(full + ": not a file or folder");
        } else if (const int fd = OpenRegularFile(full, &info, &why); fd < 0) {
            walk->problems.push_back(full + ": " + why);
        } else {
            close(fd);
            walk->items.push_back({path, false, static_cast<uint64_t>(info.st_size), Modified(info)});
        }
    }
}

}  // namespace

// stat follows a link, so the root may itself be a link to a folder. On failure the result holds
// one problem and no items.
StagingWalk WalkStaging(const std::string &staging)
{
    StagingWalk walk;
    struct stat info;
    if (stat(staging.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        walk.problems.push_back(staging + ": not a folder that can be read");
        return walk;
    }
    WalkFolder(staging, "", &walk);
    return walk;
}

// realpath resolves links and relative parts, so the listed path is absolute. A failure of either
// call reports that call's errno.
bool ListFile(const std::string &path, ListedFile *listed, std::string *why)
{
    char resolved[PATH_MAX];
    struct stat info;
    if (!realpath(path.c_str(), resolved) || stat(resolved, &info) != 0) {
        *why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    *listed = {resolved, static_cast<uint64_t>(info.st_size), Modified(info)};
    return true;
}

StagedFileReader::StagedFileReader(std::string path, uint64_t size, int64_t modified,
                                   const ReadingSeam &seam)
    : path_(std::move(path)), size_(size), modified_(modified), seam_(seam)
{
}

StagedFileReader::~StagedFileReader()
{
    if (fd_ >= 0)
        close(fd_);
}

// Only the first problem is kept, so a later Close failure cannot hide a read error. It always
// returns false so callers can return it directly.
bool StagedFileReader::Fail(const std::string &why)
{
    if (problem_.empty())
        problem_ = path_ + ": " + why;
    return false;
}

// The beforeOpen hook runs before the open, giving a point at which the file can be changed. The
// size and time must equal the listing, and done_ restarts at 0.
bool StagedFileReader::Open()
{
    if (seam_.beforeOpen)
        seam_.beforeOpen(path_);
    struct stat info;
    std::string why;
    fd_ = OpenRegularFile(path_, &info, &why);
    if (fd_ < 0)
        return Fail(why);
    if (uint64_t(info.st_size) != size_ || Modified(info) != modified_)
        return Fail("changed since it was listed; stage it again and make the disc again");
    done_ = 0;
    return true;
}

long StagedFileReader::Read(void *buffer, size_t count)
{
    // Clamped to the bytes left of the listed size. For size 10, done 8 and count 4096, only 2
    // bytes are read; at the end, 0 is returned without reading.
    count = std::min<uint64_t>(count, size_ - done_);
    size_t got = 0;
    // read may return fewer bytes than asked, so the loop runs until count is reached and retries
    // on EINTR. End of file before count means the file shrank, e.g. "came out short (7 of 10
    // bytes)".
    while (got < count) {
        const ssize_t n = read(fd_, static_cast<char *>(buffer) + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail(n < 0 ? std::string("cannot be read: ") + std::strerror(errno)
                       : "came out short (" + std::to_string(done_ + got) + " of " + std::to_string(size_) +
                             " bytes): it changed while it was read");
            return -1;
        }
        got += n;
    }
    done_ += got;
    if (seam_.afterRead)
        seam_.afterRead(path_);
    return static_cast<long>(got);
}

// fstat is taken before closing. fd_ is always closed and reset so the destructor cannot close it
// again. An earlier problem wins and gives false; otherwise Fail records the change only when size
// or time differ.
bool StagedFileReader::Close()
{
    struct stat info;
    const bool same = fd_ >= 0 && fstat(fd_, &info) == 0 && uint64_t(info.st_size) == size_ &&
                      Modified(info) == modified_;
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!problem_.empty())
        return false;
    return same || Fail("changed while it was read; stage it again and make the disc again");
}
