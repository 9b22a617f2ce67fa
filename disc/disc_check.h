#pragma once

// The check of a finished disc: its menu (AUTORUN.INF), each copy list the
// menu installs, read as Kestrin reads it, and the install simulated on a
// machine that holds nothing yet but its drive roots. Pure logic over the
// disc's tree; the image is read elsewhere (image_reader.h).

#include <functional>
#include <string>
#include <vector>

#include "autorun_reader.h"
#include "list_preview.h"
#include "name_tree.h"
#include "tail_preview.h"

enum class FindingKind {
    MissingProgram,       // a menu command starts a program the disc lacks
    MissingIcon,          // icon= names a file the disc lacks
    MissingList,          // a list to install is not on the disc
    UnreadableFile,       // a file the check reads cannot be read from the image
    MissingDocument,      // a relative "$" item the disc lacks
    MissingSource,        // a list entry's source is not on the disc
    SourceIsFolder,       // it names a folder
    NoDestinationFolder,  // the destination's folder is neither there nor made
    DestinationIsFolder,  // a folder stands where the file would go
    BadDestinationName,   // Windows cannot give the file that name
};

struct Finding {
    FindingKind kind;
    std::string where;  // the AUTORUN.INF key, or the list's name
    long long line = 0; // the line in that file
    std::string name;   // the path named; code-page bytes
    std::string detail; // for some kinds, why
};

// A short name for scripts ("missing-source"), and the finding as one sentence.
const char *FindingName(FindingKind kind);
std::string FindingMessage(const Finding &finding, int codePage);

// One key of AUTORUN.INF that names a file on the disc.
struct MenuItem {
    AutorunKey key;
    std::string file;    // the program or icon it names; code-page bytes
    bool found = false;  // on the disc, from its root
    bool kestrin = false;
    TailPreview tail;    // when kestrin: what the command tail does
};

struct CheckedEntry {
    EntryPreview entry;
    std::vector<Finding> findings;
};

struct CheckedList {
    std::string name;  // as named; code-page bytes
    std::string from;  // the key that names it, or "--list"
    bool found = false;
    std::vector<CheckedEntry> entries;
    ListEnd end;
    ListTally tally;
};

struct DiscCheck {
    bool hasAutorun = false;
    std::string autorunPath;  // as the disc shows it
    std::vector<MenuItem> menu;
    std::vector<Finding> findings;  // of the menu and the lists as wholes
    std::vector<CheckedList> lists;
    NameTree machine;  // below the root, a folder for each drive letter ("C")
    long long Flagged() const;
};

// Reads a small file of the disc (AUTORUN.INF, a list) whole; false with *why.
using ReadDiscFile = std::function<bool(size_t node, std::string *bytes, std::string *why)>;

// extraLists: paths from the disc's root, as --list names them.
DiscCheck CheckDisc(const NameTree &disc, const ReadDiscFile &read, const std::vector<std::string> &extraLists,
                    int codePage);
