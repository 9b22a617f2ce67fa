#include "walk_preview.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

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
        // Each name folded once; ties (only possible off Windows) by the exact
        // bytes, so the order does not depend on the listing.
        std::vector<std::pair<std::string, FolderEntry>> sorted;
        sorted.reserve(entries.size());
        for (FolderEntry &entry : entries)
            sorted.emplace_back(Folded(entry.name), std::move(entry));
        entries = std::vector<FolderEntry>();
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
        });
        // Names now in the folder, compared as Windows compares them.
        std::unordered_set<std::string> present;
        present.reserve(sorted.size());
        for (const auto &item : sorted)
            present.insert(item.first);

        for (const auto &[folded, entry] : sorted) {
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
                std::string foldedNew = folded + "L";
                if (!Fits(length + 1))
                    Hand(WalkStep::TooLong, path, newName);  // Kestrin makes no call
                else if (!present.insert(std::move(foldedNew)).second)
                    Hand(WalkStep::Refused, path, newName);
                else
                    Hand(WalkStep::Rename, path, newName);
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
