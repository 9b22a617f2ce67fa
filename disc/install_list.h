#pragma once

// INSTALL.LST, the copy list on the disc that Kestrin installs from. Pure
// logic; the check reads the list back with Kestrin's own reader.

#include <string>
#include <vector>

struct InstallEntry {
    std::string discPath;     // relative to the disc's root, backslashes, no blank
    std::string installPath;  // drive, colon, backslash, folders, name; code-page bytes
};

// Kestrin keeps 259 characters of a field, and Windows' ANSI file calls take
// paths shorter than 260: an install path may have at most 258.
const size_t kLongestInstallPath = 258;

// One line an entry: the disc path, one blank, the install path, CR LF.
std::string WriteInstallList(const std::vector<InstallEntry> &entries);

// What keeps list from installing exactly entries, one line a problem; none
// when the preview reads every entry back as it was meant, in order, and
// flags nothing: each entry's folders are made from its drive root down.
std::vector<std::string> CheckInstallList(const std::string &list,
                                          const std::vector<InstallEntry> &entries);
