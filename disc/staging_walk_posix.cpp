/*
 * Lists a staging folder depth first into folders and regular files with their sizes, sorting each
 * folder's names by byte. Each entry it cannot take adds a problem line, and the walk goes on.
 * WalkStaging checks the root and WalkFolder recurses.
 */
#include "staging_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

void WalkFolder(const std::string &staging, const std::string &relative, StagingWalk *walk)
{
    const std::string folder = relative.empty() ? staging : staging + "/" + relative;
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        walk->problems.push_back(folder + ": cannot be read: " + std::strerror(errno));
        return;
    }
    std::vector<std::string> names;
    while (dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // The stream is closed before recursing, so none stays open down the tree.
    closedir(dir);
    std::sort(names.begin(), names.end());

    for (const std::string &name : names) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        const std::string full = staging + "/" + path;
        struct stat info;
        // lstat, so a link is reported rather than followed.
        if (lstat(full.c_str(), &info) != 0) {
            walk->problems.push_back(full + ": cannot be read: " + std::strerror(errno));
        } else if (S_ISDIR(info.st_mode)) {
            // A folder is pushed before its entries.
            walk->items.push_back({path, true, 0});
            WalkFolder(staging, path, walk);
        } else if (S_ISREG(info.st_mode)) {
            // The open only tests that the file can be read; a failure adds a problem line.
            const int fd = open(full.c_str(), O_RDONLY);
            if (fd < 0)
                walk->problems.push_back(full + ": cannot be read: " + std::strerror(errno));
            else
                close(fd);
            walk->items.push_back({path, false, static_cast<uint64_t>(info.st_size)});
        } else if (S_ISLNK(info.st_mode)) {
            walk->problems.push_back(full + ": a link; a disc holds no links, stage the file itself");
        } else {
            walk->problems.push_back(full + ": not a file or folder");
        }
    }
}

}  // namespace

StagingWalk WalkStaging(const std::string &staging)
{
    StagingWalk walk;
    struct stat info;
    // stat follows a link, so the root may be a link to a folder.
    if (stat(staging.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        walk.problems.push_back(staging + ": not a folder that can be read");
        return walk;
    }
    WalkFolder(staging, "", &walk);
    return walk;
}
