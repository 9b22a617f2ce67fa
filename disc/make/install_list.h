#pragma once

// INSTALL.LST, the copy list on the disc that Kestrin installs from. Pure
// logic; the check reads the list back with Kestrin's own reader.

#include <string>
#include <vector>

#include "list_preview.h"

const char kInstallListName[] = "INSTALL.LST";

struct InstallEntry {
    std::string discPath;     // relative to the disc's root, backslashes, no blank
    std::string installPath;  // drive, colon, backslash, folders, name; code-page bytes
};

// Kestrin keeps 259 characters of a field, and Windows' ANSI file calls take
// paths shorter than 260: an install path may have at most 258.
const size_t kLongestInstallPath = 258;

// One line an entry: the disc path, one blank, the install path, CR LF.
std::string WriteInstallList(const std::vector<InstallEntry> &entries);

// A list read back as Kestrin reads it, and what keeps it from installing
// exactly the entries it was written from, one line a problem: none when
// every entry reads back as it was meant, in order, and nothing is flagged
// (so each entry's folders are made from its drive root down).
struct InstallListCheck {
    std::vector<EntryPreview> read;
    std::vector<std::string> problems;
};
InstallListCheck CheckInstallList(const std::string &list, const std::vector<InstallEntry> &entries);
