#pragma once

// What Kestrin will do with a copy list, read by Kestrin's own reader: the
// model that every report of a list renders (list_report.h).

#include <functional>
#include <string>
#include <vector>

#include "copy_list_reader.h"

enum class ListTrap {
    LineWithoutBlank,
    EmptyLine,
    LeadingBlank,
    TwoBlanks,
    LoneCr,
    CtrlZBeforeEnd,
    SourceCut,
    DestinationCut,
    NulByte,
    NoDestination,
    RelativeDestination,
    NetworkDestination,
    DestinationEndsWithBackslash,
    DoubledBackslashes,
    NoDriveRoot,
};

// A short name for scripts ("line-without-blank") and a plain message.
const char *TrapName(ListTrap trap);
const char *TrapMessage(ListTrap trap);

enum class CopyOutcome {
    None,      // a field is empty: CopyFileA is not called
    Attempted,
    MustFail,  // called, with a name no file can have
};

// "attempted", "must-fail", "none".
const char *CopyName(CopyOutcome copy);

struct EntryPreview {
    long long line = 0;       // the line on which the entry's source starts
    std::string source;       // each field's text as Kestrin's later steps see it
    std::string destination;
    bool makesFolders = false;  // the folder step runs
    std::string driveRoot;    // made current first; empty when it does not fit
    bool rootEntered = false; // the drive root names a drive (a letter and ":\"), so
                              // the folders go there; else into the start folder
    std::vector<std::string> folders;  // created one inside the other
    CopyOutcome copy = CopyOutcome::None;
    std::vector<ListTrap> traps;
};

// What is known of the list once its last entry is read.
struct ListEnd {
    bool ctrlZBeforeEnd = false;  // the reader stopped at a Ctrl-Z with more after it
    long long ctrlZLine = 0;      // the line that Ctrl-Z stands on
};

// Reads a list as Kestrin does, from readBlock and source (Kestrin's own
// block reader interface), and hands each entry to onEntry as soon as it is
// read; onEntry returns false to stop. Lines that hold only blanks and line
// ends do nothing and are not handed on. Nothing past a Ctrl-Z is read but
// what tells whether anything but Ctrl-Z bytes, line ends and blanks follows it.
ListEnd PreviewCopyList(ReadCopyListBlock *readBlock, void *source,
                        const std::function<bool(const EntryPreview &)> &onEntry);

// The counts a report of a list ends with, kept as its entries go by.
struct ListTally {
    long long entries = 0;
    long long copies = 0;   // copies attempted
    long long flagged = 0;  // entries with a trap
    void Count(const EntryPreview &entry);
    // Whether anything changes what Kestrin does: an entry's trap or the list's.
    bool Flagged(const ListEnd &end) const;
};

// The whole preview of a list held in memory, for tests and small callers.
struct ListPreview {
    std::vector<EntryPreview> entries;
    ListEnd end;
    bool flagged() const;
};
ListPreview PreviewCopyList(const std::string &bytes);

// A list held in memory, read as it is, each entry handed on as it is read.
ListEnd PreviewCopyList(const std::string &bytes, const std::function<bool(const EntryPreview &)> &onEntry);
