#include "walk_preview.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "htm_names.h"
#include "windows_names.h"

namespace {

// Ties (two names that differ only in case, possible only off Windows) go
// by the exact bytes, so the order does not depend on the listing.
void SortAsNtfsLists(std::vector<FolderEntry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
        const int order = CompareFolded(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
}

// Whether a sorted folder holds name, compared without regard to case.
bool HoldsFolded(const std::vector<FolderEntry> &entries, const std::string &name)
{
    const auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                     [](const FolderEntry &e, const std::string &n) {
                                         return CompareFolded(e.name, n) < 0;
                                     });
    return at != entries.end() && CompareFolded(at->name, name) == 0;
}

struct Walker {
    const FolderListing &listing;
    const std::function<bool(const WalkItem &)> &onItem;
    bool stopped = false;

    void Hand(WalkStep step, const std::string &path, const std::string &newName = "")
    {
        if (!stopped)
            stopped = !onItem({step, path, newName});
    }

    // A subfolder: entered as Kestrin enters it, when its path fits.
    void WalkFolder(const std::string &folder, const std::string &path, const std::string &kestrinPath,
                    const FolderEntry &entry)
    {
        const std::string shown = path + listing.separator;
        char inner[kWalkPathSize];
        if (entry.name[0] == '.') {
            Hand(WalkStep::NotEntered, shown);
        } else if (entry.isLink) {
            Hand(WalkStep::NotFollowed, shown);
        } else if (!ComposeWalkPath(inner, kestrinPath.c_str(), "\\", entry.name.c_str())) {
            Hand(WalkStep::TooLong, shown);
        } else {
            const std::string innerFolder = folder + listing.separator + entry.name;
            std::vector<FolderEntry> innerEntries;
            if (listing.list(innerFolder, innerEntries))
                Walk(innerFolder, shown, inner, std::move(innerEntries));
            else
                Hand(WalkStep::Unlistable, shown);
        }
    }

    // Walks a folder already listed, whose path Kestrin holds as kestrinPath.
    void Walk(const std::string &folder, const std::string &relative, const std::string &kestrinPath,
              std::vector<FolderEntry> entries)
    {
        char path[kWalkPathSize];
        char newPath[kWalkPathSize];
        if (!ComposeWalkPath(path, kestrinPath.c_str(), "\\*.*", "")) {
            Hand(WalkStep::TooLong, relative);
            return;
        }
        SortAsNtfsLists(entries);
        // A new name is taken when a name of the folder matches it without
        // regard to case, or an earlier rename made it: that is, a name equal
        // to this one but for case came just before and was renamed.
        const std::string *renamedBefore = nullptr;
        for (const FolderEntry &entry : entries) {
            if (stopped)
                return;
            const std::string shown = relative + entry.name;
            if (entry.isFolder) {
                WalkFolder(folder, shown, kestrinPath, entry);
            } else if (HasHtmExtension(entry.name.c_str())) {
                const std::string newName = entry.name + "L";
                if (!ComposeWalkPath(path, kestrinPath.c_str(), "\\", entry.name.c_str()) ||
                    !ComposeWalkPath(newPath, path, "L", "")) {
                    Hand(WalkStep::TooLong, shown, newName);  // Kestrin makes no call
                } else if (HoldsFolded(entries, newName) ||
                           (renamedBefore && CompareFolded(*renamedBefore, entry.name) == 0)) {
                    Hand(WalkStep::Refused, shown, newName);
                } else {
                    Hand(WalkStep::Rename, shown, newName);
                    renamedBefore = &entry.name;
                }
            }
        }
    }
};

}  // namespace

bool PreviewWalk(const std::string &folder, const std::string &kestrinFolder,
                 const FolderListing &listing, const std::function<bool(const WalkItem &)> &onItem)
{
    std::vector<FolderEntry> entries;
    if (!listing.list(folder, entries))
        return false;
    Walker walker{listing, onItem};
    walker.Walk(folder, "", kestrinFolder, std::move(entries));
    return true;
}

const char *StepName(WalkStep step)
{
    switch (step) {
    case WalkStep::Rename: return "rename";
    case WalkStep::Refused: return "refused";
    case WalkStep::NotEntered: return "not-entered";
    case WalkStep::NotFollowed: return "not-followed";
    case WalkStep::TooLong: return "path-too-long";
    default: return "unlistable";
    }
}
