/*
 * Finds kit files on POSIX systems from the running executable's own path, read from
 * /proc/self/exe.
 */
#include "kit_files.h"

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

std::vector<std::string> KitFileCandidates(const std::string &executable, const std::string &installedPath,
                                           const std::string &buildTreePath)
{
    const fs::path folder = fs::path(executable).parent_path();
    // Normalised lexically, without touching the file system: /opt/k/bin/kestrin-disc gives
    // /opt/k/share/kestrin/INSTALLED first.
    return {(folder / "../share/kestrin" / installedPath).lexically_normal().string(),
            (folder / "../.." / buildTreePath).lexically_normal().string()};
}

std::string SelfExecutable()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? "kestrin-disc" : self.string();
}

std::string FindKitFile(const std::string &installedPath, const std::string &buildTreePath)
{
    for (const std::string &path : KitFileCandidates(SelfExecutable(), installedPath, buildTreePath))
        if (access(path.c_str(), R_OK) == 0)
            return path;
    return "";
}

std::string DefaultProgramsFolder()
{
    const std::string found = FindKitFile("programs/Kestrin.exe", "i686/bin/Kestrin.exe");
    // With no readable Kestrin.exe, the installed-layout candidate stands in, so that the folder
    // named is one that was looked in.
    const std::string program =
        !found.empty() ? found : KitFileCandidates(SelfExecutable(), "programs/Kestrin.exe", "").front();
    return fs::path(program).parent_path().string();
}
