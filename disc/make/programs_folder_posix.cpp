/*
 * Finds the programs folder on POSIX from the running executable's own path, read from
 * /proc/self/exe, trying an installed layout before a build tree.
 */
#include "programs_folder.h"

#include <unistd.h>

#include <filesystem>

std::vector<std::string> ProgramFolderCandidates(const std::string &executable)
{
    const std::filesystem::path folder = std::filesystem::path(executable).parent_path();
    return {(folder / "../share/kestrin/programs").lexically_normal().string(),
            (folder / "../../i686/bin").lexically_normal().string()};
}

std::string DefaultProgramsFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the link cannot be read, the bare name has an empty parent, so both candidates become
    // relative to the current folder.
    const std::vector<std::string> candidates = ProgramFolderCandidates(error ? "kestrin-disc" : self.string());
    for (const std::string &folder : candidates)
        if (access((folder + "/Kestrin.exe").c_str(), R_OK) == 0)
            return folder;
    return candidates.front();
}
