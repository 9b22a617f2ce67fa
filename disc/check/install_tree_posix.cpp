#include "install_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

std::string WriteInstallTree(const std::string &dir, const NameTree &machine, const DiscImage &image,
                             int codePage)
{
    const std::string problem = InstallTreeFolderProblem(dir);
    if (!problem.empty())
        return problem;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error)
        return dir + ": cannot be made: " + error.message();
    // Nodes come after their folders, so each parent is made first.
    std::vector<std::string> paths(machine.size());
    paths[0] = dir;
    for (size_t node = 1; node < machine.size(); ++node) {
        const TreeNode &n = machine[node];
        paths[node] = paths[n.parent] + "/" + CodePageToUtf8(n.name, codePage);
        if (n.folder) {
            if (mkdir(paths[node].c_str(), 0755) != 0)
                return Failed(paths[node], "cannot be made");
            continue;
        }
        const std::string problem = CopyOut(image, n.from, paths[node]);
        if (!problem.empty())
            return problem;
    }
    return "";
}

std::string WriteDiscTree(const std::string &dir, const DiscImage &image)
{
    const std::string problem = InstallTreeFolderProblem(dir);
    if (!problem.empty())
        return problem;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error)
        return dir + ": cannot be made: " + error.message();
    const NameTree &disc = image.tree();
    // Nodes come after their folders; a folder left out leaves out what it holds.
    std::vector<std::string> paths(disc.size());
    paths[0] = dir;
    for (size_t node = 1; node < disc.size(); ++node) {
        const TreeNode &n = disc[node];
        if (paths[n.parent].empty() || !IsOneName(n.name))
            continue;
        paths[node] = paths[n.parent] + "/" + n.name;
        if (n.folder) {
            if (mkdir(paths[node].c_str(), 0755) != 0)
                return Failed(paths[node], "cannot be made");
            continue;
        }
        const std::string problem = CopyOut(image, node, paths[node]);
        if (!problem.empty())
            return problem;
    }
    return "";
}
