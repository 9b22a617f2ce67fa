#include "walk_preview.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "folder_listing.h"
#include "htm_names.h"

namespace {

unsigned char Fold(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : static_cast<unsigned char>(c);
}

// Compares two names as NTFS orders them (ASCII letters folded), folding as
// it goes; below 0, 0 or above 0.
int CompareFolded(const std::string &a, const std::string &b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return Fold(a[i]) < Fold(b[i]) ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Whether a path of this many bytes fits Kestrin's buffers with its NUL.
bool Fits(size_t length)
{
    return length + 1 <= kWalkPathSize;
}

struct Walker {
    const std::function<bool(const WalkItem &)> &onItem;
    bool stopped = false;

    void Hand(WalkStep step, const std::string &path, const std::string &newName = "")
    {
        if (!stopped)
            stopped = !onItem({step, path, newName});
    }

    // Walks a folder already listed. kestrinLength is the length of the path
    // Kestrin has for it; Kestrin lists it only when "\*.*" fits after that.
    void Walk(const std::string &folder, const std::string &relative, size_t kestrinLength,
              std::vector<FolderEntry> entries)
    {
        if (!Fits(kestrinLength + 4)) {
            Hand(WalkStep::TooLong, relative);
            return;
        }
        // Ties (two names that differ only in case, possible only off
        // Windows) go by the exact bytes, so the order does not depend on
        // the listing.
        std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
            const int order = CompareFolded(a.name, b.name);
            return order != 0 ? order < 0 : a.name < b.name;
        });
        const auto exists = [&entries](const std::string &name) {
            auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                       [](const FolderEntry &e, const std::string &n) {
                                           return CompareFolded(e.name, n) < 0;
                                       });
            return at != entries.end() && CompareFolded(at->name, name) == 0;
        };

        // A new name is taken when a name of the folder matches it without
        // regard to case, or an earlier rename made it: that is, a name equal
        // to this one but for case came just before and was renamed.
        const std::string *renamedBefore = nullptr;
        for (const FolderEntry &entry : entries) {
            if (stopped)
                return;
            const std::string path = relative + entry.name;
            const size_t length = kestrinLength + 1 + entry.name.size();  // folder "\" name
            if (entry.isFolder) {
                if (entry.name[0] == '.') {
                    Hand(WalkStep::NotEntered, path + kPathSeparator);
                } else if (entry.isLink) {
                    Hand(WalkStep::NotFollowed, path + kPathSeparator);
                } else if (!Fits(length)) {
                    Hand(WalkStep::TooLong, path + kPathSeparator);
                } else {
                    const std::string inner = folder + kPathSeparator + entry.name;
                    std::vector<FolderEntry> innerEntries;
                    if (ListFolder(inner, innerEntries))
                        Walk(inner, path + kPathSeparator, length, std::move(innerEntries));
                    else
                        Hand(WalkStep::Unlistable, path + kPathSeparator);
                }
            } else if (HasHtmExtension(entry.name.c_str())) {
                const std::string newName = entry.name + "L";
                if (!Fits(length + 1)) {
                    Hand(WalkStep::TooLong, path, newName);  // Kestrin makes no call
                } else if (exists(newName) ||
                           (renamedBefore && CompareFolded(*renamedBefore, entry.name) == 0)) {
                    Hand(WalkStep::Refused, path, newName);
                } else {
                    Hand(WalkStep::Rename, path, newName);
                    renamedBefore = &entry.name;
                }
            }
        }
    }
};

}  // namespace

bool PreviewWalk(const std::string &folder, const std::string &kestrinFolder,
                 const std::function<bool(const WalkItem &)> &onItem)
{
    std::vector<FolderEntry> entries;
    if (!ListFolder(folder, entries))
        return false;
    Walker walker{onItem};
    walker.Walk(folder, "", kestrinFolder.size(), std::move(entries));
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
