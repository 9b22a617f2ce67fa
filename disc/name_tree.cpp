/*
 * Keeps a tree of names in a flat vector, where node 0 is the root folder and each node records
 * its parent's index. A hash multimap from parent and folded name to node index lets lookups
 * ignore ASCII letter case. Add appends a node and indexes it only when no name folding alike
 * already sits under that parent. Child, Find and FindPath walk down by names, and PathOf walks up
 * to rebuild a path. WindowsPathNames splits a path the way Windows resolves one, dropping "." and
 * applying "..".
 */
#include "name_tree.h"

#include "htm_names.h"

// Node 0 is the root, marked a folder so Find and FindPath can descend from it.
NameTree::NameTree()
{
    nodes_.emplace_back();
    nodes_[0].folder = true;
}

namespace {

// Equal length, and each byte equal after folding. This settles hash collisions in Child.
bool SameFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAsciiLetter(static_cast<unsigned char>(a[i])) != FoldAsciiLetter(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// The parent's index is mixed into the seed, so one name under two folders hashes apart. Bytes are
// folded first, so "readme" and "README" under one parent hash alike.
uint64_t NameTree::Hash(size_t parent, std::string_view name)
{
    // FNV-1a over the parent's number and the folded name.
    uint64_t hash = 14695981039346656037u ^ parent;
    for (char c : name)
        hash = (hash ^ FoldAsciiLetter(static_cast<unsigned char>(c))) * 1099511628211u;
    return hash;
}

// The node is always appended and its index returned, even when it is not indexed. Child is asked
// before the new entry is emplaced, so the new node cannot find itself.
size_t NameTree::Add(size_t parent, const std::string &name, bool folder, uint64_t size)
{
    TreeNode node;
    node.name = name;
    node.parent = parent;
    node.folder = folder;
    node.size = size;
    nodes_.push_back(std::move(node));
    // The first of two names that fold alike is the one found, as on a disc
    // that holds both only the first is reached.
    if (Child(parent, name) == kNoNode)
        children_.emplace(Hash(parent, name), nodes_.size() - 1);
    return nodes_.size() - 1;
}

// Different parents and names can share a hash, so each candidate's parent and folded name are
// checked.
size_t NameTree::Child(size_t folder, std::string_view name) const
{
    const auto [first, last] = children_.equal_range(Hash(folder, name));
    for (auto at = first; at != last; ++at)
        if (nodes_[at->second].parent == folder && SameFolded(nodes_[at->second].name, name))
            return at->second;
    return kNoNode;
}

// Gives kNoNode when a name would descend below a file. An empty list gives 0, the root.
size_t NameTree::Find(const std::vector<std::string> &names) const
{
    size_t node = 0;
    for (const std::string &name : names) {
        if (!nodes_[node].folder)
            return kNoNode;
        node = Child(node, name);
        if (node == kNoNode)
            return kNoNode;
    }
    return node;
}

// Like Find, but starting at start with names from WindowsPathNames. For example, "a\..\B." finds
// start's child "B".
size_t NameTree::FindPath(std::string_view path, size_t start) const
{
    size_t node = start;
    for (std::string_view name : WindowsPathNames(path)) {
        if (!nodes_[node].folder)
            return kNoNode;
        node = Child(node, name);
        if (node == kNoNode)
            return kNoNode;
    }
    return node;
}

// Node 0 contributes no name, so the root gives "". A node "B" under "A" gives "A/B" with '/'.
std::string NameTree::PathOf(size_t node, char separator) const
{
    std::vector<const std::string *> names;
    for (; node != 0 && node != kNoNode; node = nodes_[node].parent)
        names.push_back(&nodes_[node].name);
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path += (path.empty() ? "" : std::string(1, separator)) + **name;
    return path;
}

// The suffix after the last ';' is dropped only when it is all digits or empty. One trailing dot
// is then dropped unless the name is that single character. So "README.TXT;1" gives "README.TXT",
// and "README.;1" gives "README".
std::string ShownIsoName(const std::string &recorded)
{
    std::string name = recorded;
    const size_t semicolon = name.rfind(';');
    if (semicolon != std::string::npos &&
        name.find_first_not_of("0123456789", semicolon + 1) == std::string::npos)
        name.erase(semicolon);
    if (name.size() > 1 && name.back() == '.')
        name.pop_back();
    return name;
}

// Splits at both separators. Only the last name loses its trailing dots and spaces. ".." removes
// the previous name but never goes above the start, and empty names and "." are skipped. So
// "A\.\B\..\C. " gives {"A", "C"}. The loop runs while start <= size, so a trailing separator
// yields an empty last name, which is skipped.
std::vector<std::string_view> WindowsPathNames(std::string_view path)
{
    std::vector<std::string_view> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view name = path.substr(start, end - start);
        start = end + 1;
        if (end == path.size())
            while (!name.empty() && (name.back() == '.' || name.back() == ' ') && name != "." && name != "..")
                name.remove_suffix(1);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
    }
    return names;
}

// The views are copied into strings, so the result can outlive path.
std::vector<std::string> SplitWindowsPath(const std::string &path)
{
    const std::vector<std::string_view> names = WindowsPathNames(path);
    return std::vector<std::string>(names.begin(), names.end());
}
