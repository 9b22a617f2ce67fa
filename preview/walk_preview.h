#pragma once

// The renames a folder command would make below a folder.

#include <functional>
#include <string>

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
// soon as it is known; onItem returns false to stop. Paths are measured as
// Kestrin builds them from kestrinFolder, the folder text of its command
// tail. Returns false, having handed on nothing, when folder cannot be listed.
bool PreviewWalk(const std::string &folder, const std::string &kestrinFolder,
                 const std::function<bool(const WalkItem &)> &onItem);

// "rename", "refused", "not-entered", "not-followed", "unlistable", "path-too-long".
const char *StepName(WalkStep step);
