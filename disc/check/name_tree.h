#pragma once

// A tree of names looked up as Windows looks them up: without regard to
// ASCII case. It holds the disc as Windows shows it and the machine a
// simulated install leaves. Pure logic.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "windows_names.h"

const size_t kNoNode = static_cast<size_t>(-1);

struct TreeNode {
    std::string name;
    size_t parent = kNoNode;  // kNoNode for the root
    bool folder = false;
    uint64_t size = 0;
    size_t from = kNoNode;  // on a machine: the disc file copied here
    long long line = 0;     // and the list line that copied it
    bool pastEnd = false;   // on a disc: its bytes lie past the image's end
};

class NameTree {
public:
    NameTree();  // just the root, node 0, a folder
    size_t Add(size_t parent, const std::string &name, bool folder, uint64_t size = 0);
    size_t Child(size_t folder, std::string_view name) const;
    // The node at the names given, from start down; kNoNode when one is missing.
    size_t Find(const std::vector<std::string_view> &names, size_t start = 0) const;
    void Reserve(size_t nodes);
    const TreeNode &operator[](size_t node) const { return nodes_[node]; }
    TreeNode &operator[](size_t node) { return nodes_[node]; }
    size_t size() const { return nodes_.size(); }
    // The names from below the root down to node, joined by separator.
    std::string PathOf(size_t node, char separator = '\\') const;

private:
    // Each node by a hash of its parent and folded name: nothing is
    // allocated to look a name up.
    static uint64_t Hash(size_t parent, std::string_view name);
    size_t Child(size_t folder, std::string_view name, uint64_t hash) const;
    std::vector<TreeNode> nodes_;
    std::unordered_multimap<uint64_t, size_t> children_;
};

// Looks up many paths in a tree that only grows, most of them in the folder
// of the path before: that folder's node is kept, and the list of names
// reused, so a lookup allocates nothing.
class PathFinder {
public:
    explicit PathFinder(const NameTree &tree) : tree_(tree) {}
    // The node at a relative Windows path from start, as WindowsPathNames
    // resolves it; kNoNode when a name is missing.
    size_t Find(std::string_view path, size_t start = 0);
    // The folder that path's last name would lie in, and that name (a view
    // into path); false when that folder is not there or path ends in no name.
    bool FindFolder(std::string_view path, size_t start, size_t *folder, std::string_view *name);

private:
    const NameTree &tree_;
    std::string folderText_;
    size_t folderStart_ = kNoNode;
    size_t folder_ = kNoNode;
    std::vector<std::string_view> names_;
};

// A name on an ISO 9660 disc as Windows shows it: without its version
// (";1") and without a dot left at its end.
std::string ShownIsoName(const std::string &recorded);
