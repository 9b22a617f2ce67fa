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

namespace {

std::string Failed(const std::string &path, const std::string &what)
{
    return path + ": " + what + ": " + std::strerror(errno);
}

// Streams a disc file into a new file at path.
std::string CopyOut(const DiscImage &image, size_t discNode, const std::string &path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Failed(path, "cannot be made");
    std::string problem;
    std::string why;
    const bool read = image.Read(
        discNode,
        [&](const char *data, size_t size) {
            for (size_t done = 0; done < size;) {
                const ssize_t n = write(fd, data + done, size - done);
                if (n < 0) {
                    problem = Failed(path, "cannot be written");
                    return false;
                }
                done += static_cast<size_t>(n);
            }
            return true;
        },
        &why);
    if (close(fd) != 0 && problem.empty())
        problem = Failed(path, "cannot be written");
    if (!read && problem.empty())
        problem = image.tree().PathOf(discNode) + ": cannot be read from the image: " + why;
    return problem;
}

// Whether name can stand as one name in a host path.
bool IsOneName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

std::string InstallTreeFolderProblem(const std::string &dir)
{
    std::error_code error;
    if (std::filesystem::exists(dir, error) && !std::filesystem::is_empty(dir, error))
        return dir + ": is not empty; the install tree goes into a new or empty folder";
    return "";
}

namespace {

// Writes tree's folders and files below dir, a new or empty folder. name
// gives a node's host name ("" leaves it, and what it holds, out); a file
// gets the bytes of the disc node source gives.
std::string WriteTree(const std::string &dir, const NameTree &tree, const DiscImage &image,
                      const std::function<std::string(const TreeNode &)> &name,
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
        const TreeNode &n = tree[node];
        const std::string hostName = paths[n.parent].empty() ? "" : name(n);
        if (hostName.empty())
            continue;
        paths[node] = paths[n.parent] + "/" + hostName;
        if (n.folder) {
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
    if (bytes <= limit)
        return "";
    return "the install writes " + std::to_string(bytes) + " bytes, more than the limit of " +
           std::to_string(limit) + "; --install-limit raises it";
}

std::string WriteInstallTree(const std::string &dir, const NameTree &machine, const DiscImage &image,
                             int codePage)
{
    return WriteTree(
        dir, machine, image, [&](const TreeNode &n) { return CodePageToUtf8(n.name, codePage); },
        [&](size_t node) { return machine[node].from; });
}

std::string WriteDiscTree(const std::string &dir, const DiscImage &image)
{
    return WriteTree(
        dir, image.tree(), image, [](const TreeNode &n) { return IsOneName(n.name) ? n.name : std::string(); },
        [](size_t node) { return node; });
}
