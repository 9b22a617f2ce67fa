#include "walk_preview.h"

#include <algorithm>

#include "folder_listing.h"
#include "htm_names.h"

namespace {

std::string Folded(const std::string &name)
{
    std::string folded = name;
    for (char &c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    return folded;
}

void Walk(const std::string &folder, const std::string &relative, WalkPreview &preview)
{
    std::vector<FolderEntry> entries;
    if (!ListFolder(folder, entries)) {
        preview.items.push_back({WalkStep::Unlistable, relative, ""});
        return;
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
        return Folded(a.name) < Folded(b.name);
    });
    // Names now in the folder, compared as Windows compares them.
    std::vector<std::string> present;
    for (const FolderEntry &entry : entries)
        present.push_back(Folded(entry.name));

    for (const FolderEntry &entry : entries) {
        const std::string path = relative + entry.name;
        if (entry.isFolder) {
            if (entry.name[0] == '.')
                preview.items.push_back({WalkStep::NotEntered, path + kPathSeparator, ""});
            else if (entry.isLink)
                preview.items.push_back({WalkStep::NotFollowed, path + kPathSeparator, ""});
            else
                Walk(folder + kPathSeparator + entry.name, path + kPathSeparator, preview);
        } else if (HasHtmExtension(entry.name.c_str())) {
            const std::string newName = entry.name + "L";
            auto taken = std::find(present.begin(), present.end(), Folded(newName));
            if (taken != present.end()) {
                preview.items.push_back({WalkStep::Refused, path, newName});
            } else {
                preview.items.push_back({WalkStep::Rename, path, newName});
                present.push_back(Folded(newName));
            }
        }
    }
}

}  // namespace

WalkPreview PreviewWalk(const std::string &folder)
{
    WalkPreview preview;
    std::vector<FolderEntry> probe;
    preview.listed = ListFolder(folder, probe);
    if (preview.listed)
        Walk(folder, "", preview);
    return preview;
}

const char *StepName(WalkStep step)
{
    switch (step) {
    case WalkStep::Rename: return "rename";
    case WalkStep::Refused: return "refused";
    case WalkStep::NotEntered: return "not-entered";
    case WalkStep::NotFollowed: return "not-followed";
    default: return "unlistable";
    }
}
