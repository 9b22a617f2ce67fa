#pragma once

// The renames a folder command would make below a folder: the model that
// the walk's reports render (walk_report.h).

#include <functional>
#include <string>
#include <vector>

struct FolderEntry {
    std::string name;
    bool isFolder;
    bool isLink;  // a symbolic link or junction: never followed
};

// How the walk reads folders: the platform's listing (folder_listing.h) for
// the command line, or any other source of folders a caller has.
struct FolderListing {
    // The entries of folder, without "." and "..", in no particular order;
    // false when the folder cannot be listed.
    bool (*list)(const std::string &folder, std::vector<FolderEntry> &entries);
    char separator;  // between a folder and a name in paths for list
};

enum class WalkStep {
    Rename,       // the file gets "L" appended
    Refused,      // Windows would refuse: the new name exists, compared without case
    NotEntered,   // a folder whose name begins with a dot
    NotFollowed,  // a link to a folder
    Unlistable,   // a folder that cannot be listed
    TooLong,      // a folder or new name whose path would not fit in Kestrin's 512 bytes
};

struct WalkItem {
    WalkStep step;
    std::string path;     // relative to the folder walked; a folder's ends with a separator
    std::string newName;  // for renames, refusals and new names too long
};

// Walks folder depth first, each folder's entries in the order NTFS lists
// them (by name, without regard to case), handing each item to onItem as
// soon as it is known; onItem returns false to stop. Paths are built as
// Kestrin builds them from kestrinFolder, the folder text of its command
// tail, and held to its limit. Returns false, having handed on nothing, when
// folder cannot be listed.
bool PreviewWalk(const std::string &folder, const std::string &kestrinFolder,
                 const FolderListing &listing, const std::function<bool(const WalkItem &)> &onItem);

// "rename", "refused", "not-entered", "not-followed", "unlistable", "path-too-long".
const char *StepName(WalkStep step);
