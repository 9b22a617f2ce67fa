/*
 * Builds bubblewrap's argument list for the Wine half from the host's layout and the run's setup,
 * ending at "--" so the caller appends the command to run. ProgramFolders and EtcPathsForWine give
 * fixed lists of host paths.
 */
#include "sandbox.h"

const std::vector<std::string> &ProgramFolders()
{
    static const std::vector<std::string> folders = {"bin", "sbin", "lib", "lib32", "lib64", "libx32"};
    return folders;
}

const std::vector<std::string> &EtcPathsForWine()
{
    static const std::vector<std::string> paths = {"/etc/ld.so.cache", "/etc/alternatives", "/etc/fonts",
                                                   "/etc/localtime"};
    return paths;
}

std::vector<std::string> SandboxCommand(const HostLayout &host, const SandboxSetup &setup)
{
    std::vector<std::string> command = {
        "bwrap",
        // Run as root, bwrap makes no user namespace and keeps root's
        // capabilities unless told: a process with them could mount the
        // host's disks.
        "--unshare-net", "--unshare-pid", "--unshare-ipc", "--unshare-uts", "--new-session", "--die-with-parent",
        "--cap-drop", "ALL", "--ro-bind", "/usr", "/usr"};
    // Each link is recreated inside as a link into the bound /usr, and each folder is bound
    // read-only.
    for (const auto &[name, target] : host.links)
        command.insert(command.end(), {"--symlink", target, "/" + name});
    for (const std::string &folder : host.folders)
        command.insert(command.end(), {"--ro-bind", "/" + folder, "/" + folder});
    for (const std::string &path : host.etc)
        command.insert(command.end(), {"--ro-bind", path, path});
    // passwd and group come from setup.madeUpEtc, not the host.
    for (const char *file : {"passwd", "group"})
        command.insert(command.end(), {"--ro-bind", setup.madeUpEtc + "/" + file, std::string("/etc/") + file});
    // The disc is bound read-only after the writable work bind, so the later mount covers it below
    // work.
    command.insert(command.end(), {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp", "--bind", setup.work,
                                   setup.work, "--ro-bind", setup.disc, setup.disc});
    if (!setup.wineTemplate.empty())
        command.insert(command.end(), {"--ro-bind", setup.wineTemplate, setup.wineTemplate});
    // --clearenv comes before the --setenv pairs, so only setup.environment is seen inside.
    command.push_back("--clearenv");
    for (const auto &[name, value] : setup.environment)
        command.insert(command.end(), {"--setenv", name, value});
    command.insert(command.end(), {"--chdir", setup.work, "--"});
    return command;
}
