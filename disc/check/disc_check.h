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
    UnreadableFile,       // AUTORUN.INF cannot be read from the image
    MissingDocument,      // a relative "$" item the disc lacks
    MissingSource,        // a list entry's source is not on the disc
    SourceIsFolder,       // it names a folder
    NoDestinationFolder,  // the destination's folder is neither there nor made
    DestinationIsFolder,  // a folder stands where the file would go
    BadDestinationName,   // Windows cannot give the file that name
};

struct Finding {
    FindingKind kind = FindingKind::MissingSource;
    std::string where;  // the AUTORUN.INF key, or the list's name
    long long line = 0; // the line in that file
    std::string name;   // the path named; code-page bytes
    std::string detail; // for some kinds, why
};

// A short name for scripts ("missing-source"), and the finding as one sentence.
const char *FindingName(FindingKind kind);
std::string FindingMessage(const Finding &finding, int codePage);

// One key of AUTORUN.INF that Windows reads: a command, shellexecute=, an
// icon, or the label (which names no file).
struct MenuItem {
    AutorunKey key;
    std::string file;     // the program, document or icon it names; code-page bytes
    bool found = false;   // on the disc, from its root
    bool offDisc = false; // a drive, a share or an address ("http:"): not looked for
    bool kestrin = false;
    TailPreview tail;     // when kestrin: what the command tail does
};

struct CheckedList {
    std::string name;  // as named; code-page bytes
    std::string from;  // the key that names it, or "--list"
    size_t node = kNoNode;  // on the disc; kNoNode when it is not there
    std::string unreadable;  // why it cannot be read, if it cannot
    ListEnd end;
    ListTally tally;
    long long findings = 0;  // its entries' findings
};

// What --install-tree (and try) writes at most unless told more: the
// install's files, added up. A list can copy one disc file many times.
const uint64_t kDefaultInstallLimit = uint64_t(4) << 30;

struct DiscCheck {
    bool hasAutorun = false;
    std::string autorunPath;  // as the disc shows it
    std::vector<MenuItem> menu;
    std::vector<Finding> findings;  // of the menu and the lists as wholes
    std::vector<CheckedList> lists;  // in the order named, each once
    NameTree machine;  // below the root, a folder for each drive letter ("C")
    long long Flagged() const;
    // The bytes of the files the install leaves, added up; disc is the tree
    // they come from.
    uint64_t InstallBytes(const NameTree &disc) const;
};

// Where the install leaves each thing, as Windows writes the path, in
// UTF-8: "C:\ORVALON\" for a folder, with its "\", and
// "C:\ORVALON\INDEX.HTM" for a file. Each folder's path is made once; a
// file's as it is asked for, so a list of any length costs its folders only.
struct InstallPaths {
    const NameTree *machine = nullptr;
    int codePage = 0;
    std::vector<std::string> folders;  // by node; empty for a file
    std::string Of(size_t node) const;
};
InstallPaths PathsOfInstall(const NameTree &machine, int codePage);

// One thing the install leaves, with where it comes from.
struct InstalledThing {
    bool folder = false;
    std::string path;       // as InstallPaths gives it
    std::string from;       // a file's disc path, "SITE\INDEX.HTM"; code-page bytes
    long long line = 0;     // the list line that copies it
};

// Each file and folder the install leaves, a folder before what it holds,
// the drive roots (there before) left out: the one walk that every report
// of the install takes. disc is the tree the files come from.
void ForEachInstalled(const DiscCheck &check, const NameTree &disc, int codePage,
                      const std::function<void(const InstalledThing &)> &take);

// Told the check as it goes, so that a report of a list of any length is
// written without holding its entries.
class CheckSink {
public:
    virtual ~CheckSink() = default;
    // The menu is read and each list looked for: check.menu, check.findings
    // and the lists' names are known.
    virtual void MenuChecked(const DiscCheck &check) = 0;
    // The list is read, or known not to be (list.node, list.unreadable).
    virtual void ListBegin(const CheckedList &list) = 0;
    // finding: null when the entry's copy lands or no copy is tried.
    virtual void Entry(const CheckedList &list, const EntryPreview &entry, const Finding *finding) = 0;
    virtual void ListChecked(const CheckedList &list) = 0;
};

// A sink told nothing as the check goes, for callers that need only the
// check's result.
class QuietCheckSink : public CheckSink {
public:
    void MenuChecked(const DiscCheck &) override {}
    void ListBegin(const CheckedList &) override {}
    void Entry(const CheckedList &, const EntryPreview &, const Finding *) override {}
    void ListChecked(const CheckedList &) override {}
};

// Reads a small file of the disc (AUTORUN.INF, a list) whole; false with *why.
using ReadDiscFile = std::function<bool(size_t node, std::string *bytes, std::string *why)>;

// The menu, then each list it installs and each of extraLists (paths from
// the disc's root, as --list names them), in that order, on one machine.
DiscCheck CheckDisc(const NameTree &disc, const ReadDiscFile &read, const std::vector<std::string> &extraLists,
                    int codePage, CheckSink &sink);
