#pragma once

// The renames a folder command would make below a folder.

#include <string>
#include <vector>

enum class WalkStep {
    Rename,      // the file gets "L" appended
    Refused,     // Windows would refuse: the new name exists, compared without case
    NotEntered,  // a folder whose name begins with a dot
    NotFollowed, // a link to a folder
    Unlistable,  // a folder that cannot be listed
};

struct WalkItem {
    WalkStep step;
    std::string path;     // relative to the folder walked
    std::string newName;  // for renames and refusals
};

struct WalkPreview {
    bool listed = false;  // the top folder could be listed
    std::vector<WalkItem> items;
};

// Walks folder depth first, each folder's entries in the order NTFS lists
// them (by name, without regard to case).
WalkPreview PreviewWalk(const std::string &folder);

// "rename", "refused", "not-entered", "not-followed", "unlistable".
const char *StepName(WalkStep step);
