#pragma once

// The host side of `kestrin-disc try`: child processes and
// the trees of files it compares. Platform calls only.

#include <string>
#include <vector>

#include "kit_files.h"
#include "sandbox.h"

// Runs argv, its standard output to outputPath ("" keeps it), and returns
// its exit status (128 + signal when a signal ended it; -1 when it could not
// start). An INT, TERM or HUP that comes meanwhile is passed on to it, and
// the wait goes on, so that it can clean up; *interrupted then says so.
int RunChild(const std::vector<std::string> &argv, const std::string &outputPath, bool *interrupted);

// While it lives, INT, TERM and HUP wait, blocked, instead of ending the
// process: its owner cleans up and ends. A signal caught is consumed. One
// the process was started ignoring stays ignored.
class SignalGuard {
public:
    SignalGuard();
    ~SignalGuard();
    SignalGuard(const SignalGuard &) = delete;
    SignalGuard &operator=(const SignalGuard &) = delete;
    // Whether one of them came (and is still waiting).
    bool Caught() const;
};

// The sandbox's view of this host (sandbox.h).
HostLayout ReadHostLayout();
// A passwd and a group in folder that name only the user running this.
std::string WriteMadeUpEtc(const std::string &folder);
std::string UserName();
// Whether the sandbox command (up to its "--") can run a program here:
// empty when it can, else why not and what to install, in one line.
std::string SandboxProblem(const std::vector<std::string> &sandbox, const std::string &work, bool *interrupted);

// A new folder under the system's temporary folder; removed with its
// contents when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// The files below folder, as relative paths with "/"; none when it is missing.
std::vector<std::string> FilesBelow(const std::string &folder);
// The folders directly in folder.
std::vector<std::string> FoldersIn(const std::string &folder);
bool SameFileBytes(const std::string &a, const std::string &b);
// Copies the files and folders below from into to (made when missing);
// empty on success, else why not.
std::string CopyTree(const std::string &from, const std::string &to);
// Copies one file; empty on success, else why not.
std::string CopyFile(const std::string &from, const std::string &to);
bool IsFolder(const std::string &path);
// Makes a folder and its parents; empty on success, else why not.
std::string MakeFolder(const std::string &path);
// The file's bytes, at most limit of them; empty when it cannot be read.
std::string ReadFileStart(const std::string &path, size_t limit);
// A relative Windows path below root, its names matched without regard to
// ASCII case, as Windows finds them; empty when one is missing.
std::string FindCaseless(const std::string &root, const std::string &windowsPath);
