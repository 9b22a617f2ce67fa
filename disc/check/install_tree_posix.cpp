/*
 * Writes a name tree out as real POSIX files and folders below a new or empty folder: either the
 * machine a simulated install leaves, or the disc itself. Both public writers first turn each
 * node's name into a host name with NameOnHost and add a note for each name it changes. They then
 * hand the tree to WriteTree, which makes the folders in node order and streams each file's disc
 * bytes through CopyOut. The two writers differ only in how a node's name is read and which disc
 * node supplies a file's bytes.
 */
#include "install_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "code_page.h"
#include "disc_check.h"
#include "host_names.h"

namespace {

// Appends strerror(errno), so it must run straight after the failing system call, before anything
// else can change errno.
std::string Failed(const std::string &path, const std::string &what)
{
    return path + ": " + what + ": " + std::strerror(errno);
}

// Streams a disc file into a new file at path.
std::string CopyOut(const DiscImage &image, size_t discNode, const std::string &path)
{
    // O_TRUNC empties any file already at path; the 0644 mode is further cut by the process umask.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Failed(path, "cannot be made");
    std::string problem;
    std::string why;
    const bool read = image.Read(
        discNode,
        [&](const char *data, size_t size) {
            // write may take fewer bytes than asked, so the loop resumes at done until the whole
            // piece is out.
            for (size_t done = 0; done < size;) {
                const ssize_t n = write(fd, data + done, size - done);
                if (n < 0) {
                    problem = Failed(path, "cannot be written");
                    // Returning false is the sink's way of telling Read to stop.
                    return false;
                }
                done += static_cast<size_t>(n);
            }
            return true;
        },
        &why);
    // The file is closed on every path; a write problem found first is kept in preference to a
    // close failure.
    if (close(fd) != 0 && problem.empty())
        problem = Failed(path, "cannot be written");
    // A write or close problem stays the one reported; only without one does a failed Read name
    // the disc file and its reason.
    if (!read && problem.empty())
        problem = image.tree().PathOf(discNode) + ": cannot be read from the image: " + why;
    return problem;
}

}  // namespace

std::string InstallTreeFolderProblem(const std::string &dir)
{
    // With the error_code forms, exists returns false rather than throwing when it cannot tell, so
    // such a dir passes here and fails later when it is made.
    std::error_code error;
    if (std::filesystem::exists(dir, error) && !std::filesystem::is_empty(dir, error))
        return dir + ": is not empty; the install tree goes into a new or empty folder";
    return "";
}

namespace {

// Writes tree's folders and files below dir, a new or empty folder, under
// the host names that names gives; a file gets the bytes of the disc node
// source gives. Each name not written as it is goes into *notes, as a line
// that path gives its node.
std::string WriteTree(const std::string &dir, const NameTree &tree, const DiscImage &image, const HostNames &names,
                      const std::function<size_t(size_t node)> &source)
{
    const std::string problem = InstallTreeFolderProblem(dir);
    if (!problem.empty())
        return problem;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error)
        return dir + ": cannot be made: " + error.message();
    // Nodes come after their folders, so each parent is made first.
    std::vector<std::string> paths(tree.size());
    paths[0] = dir;
    for (size_t node = 1; node < tree.size(); ++node) {
        // A node NameOnHost left without a host name is not written.
        if (names.names[node].empty())
            continue;
        // For example, a parent at "out/C" and a name "ORVALON" give "out/C/ORVALON".
        paths[node] = paths[tree[node].parent] + "/" + names.names[node];
        if (tree[node].folder) {
            // Unlike create_directories above, mkdir fails when the folder is already there.
            if (mkdir(paths[node].c_str(), 0755) != 0)
                return Failed(paths[node], "cannot be made");
            continue;
        }
        const std::string problem = CopyOut(image, source(node), paths[node]);
        if (!problem.empty())
            return problem;
    }
    return "";
}

}  // namespace

std::string InstallLimitProblem(uint64_t bytes, uint64_t limit)
{
    // A size equal to the limit is allowed: 100 bytes under a limit of 100 gives "".
    if (bytes <= limit)
        return "";
    return "the install writes " + std::to_string(bytes) + " bytes, more than the limit of " +
           std::to_string(limit) + "; --install-limit raises it";
}

std::string WriteInstallTree(const std::string &dir, const NameTree &machine, const DiscImage &image,
                             int codePage, std::vector<std::string> *notes)
{
    // Machine names are held in the code page and become UTF-8 here.
    const HostNames names = NameOnHost(machine, [&](size_t node) { return CodePageToUtf8(machine[node].name, codePage); });
    const InstallPaths paths = PathsOfInstall(machine, codePage);
    for (const HostNameNote &note : names.notes)
        notes->push_back(HostNameNoteText(note, paths.Of(note.node)));
    return WriteTree(dir, machine, image, names, [&](size_t node) { return machine[node].from; });
}

std::string WriteDiscTree(const std::string &dir, const DiscImage &image, std::vector<std::string> *notes)
{
    const NameTree &disc = image.tree();
    const HostNames names = NameOnHost(disc, [&](size_t node) { return disc[node].name; });
    for (const HostNameNote &note : names.notes)
        notes->push_back(HostNameNoteText(note, "\\" + disc.PathOf(note.node)));
    // On the disc tree, each node is its own source of bytes.
    return WriteTree(dir, disc, image, names, [](size_t node) { return node; });
}
