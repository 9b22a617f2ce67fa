#pragma once

// The bubblewrap command line that contains try's Wine half: a network,
// PID, IPC and UTS namespace of its own and a new session; every
// capability dropped; of the host only /usr and the few files of /etc that
// Wine reads, read-only; a private /tmp, /proc and /dev; the work folder
// writable, and the disc's files below it read-only, so that not even root
// can write to D:. No home, no /run, no host socket. Pure logic: the host's
// facts come in HostLayout.

#include <string>
#include <utility>
#include <vector>

struct HostLayout {
    // Each top-level folder of programs or libraries besides /usr, as the
    // host has it: a link into /usr ("bin" -> "usr/bin"), or a folder.
    std::vector<std::pair<std::string, std::string>> links;
    std::vector<std::string> folders;
    // The paths of /etc that Wine reads and this host has ("/etc/ld.so.cache").
    std::vector<std::string> etc;
};

struct SandboxSetup {
    std::string work;          // writable: the prefix, the kit, what the run writes
    std::string disc;          // below work: bound read-only
    std::string madeUpEtc;     // below work: a passwd and a group that name only the user
    std::string wineTemplate;  // a prefix to copy, read-only; may be empty
    std::vector<std::pair<std::string, std::string>> environment;  // all the run sees
};

// The folders below / that programs and libraries live in besides /usr.
const std::vector<std::string> &ProgramFolders();
// The paths of /etc that Wine reads: the loader's cache, the alternatives
// its commands link through, fonts and the time zone.
const std::vector<std::string> &EtcPathsForWine();

// bwrap and its options, up to the command to run inside.
std::vector<std::string> SandboxCommand(const HostLayout &host, const SandboxSetup &setup);
