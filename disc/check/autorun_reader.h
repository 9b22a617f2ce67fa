#pragma once

// AUTORUN.INF as Windows reads it: sections and keys without regard to
// case, blanks around keys and values dropped, ";" lines left out, and of
// each key in [autorun] the first. Pure logic over code-page bytes.

#include <string>
#include <vector>

struct AutorunKey {
    std::string key;    // as written
    std::string value;  // code-page bytes
    int line = 0;
};

// The keys of the [autorun] section, in the order written.
std::vector<AutorunKey> ReadAutorun(const std::string &bytes);

// Whether the key starts something: open, or shell\VERB\command.
bool IsCommandKey(const std::string &key);
bool IsIconKey(const std::string &key);
// shellexecute= opens a program or a document through the shell, as its
// type's handler opens it; label= names the drive in Explorer.
bool IsShellExecuteKey(const std::string &key);
bool IsLabelKey(const std::string &key);

// The program a command line starts: in double quotes, or up to the first
// blank or TAB.
std::string CommandProgram(const std::string &commandLine);

// The file an icon value names, without its ",index".
std::string IconFile(const std::string &value);

// Whether program is Kestrin.exe (its last name; ".exe" may be left off).
bool IsKestrin(const std::string &program);
