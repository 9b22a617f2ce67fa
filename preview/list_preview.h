#pragma once

// What Kestrin will do with a copy list, read by Kestrin's own reader.

#include <string>
#include <vector>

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

struct EntryPreview {
    int line;                 // the line on which the entry's source starts
    std::string source;       // each field's text as Kestrin's later steps see it
    std::string destination;
    bool makesFolders;        // the folder step runs
    std::string driveRoot;    // made current first; empty when it does not fit
    bool rootEntered;         // the drive root names a drive (a letter and ":\"), so
                              // the folders go there; else into the start folder
    std::vector<std::string> folders;  // created one inside the other
    CopyOutcome copy;
    std::vector<ListTrap> traps;
};

struct ListPreview {
    std::vector<EntryPreview> entries;
    std::vector<ListTrap> listTraps;  // traps of the list as a whole
    int ctrlZLine = 0;                // where a Ctrl-Z before the end stands
    bool flagged() const;
};

// Reads bytes as Kestrin reads a copy list.
ListPreview PreviewCopyList(const std::string &bytes);
