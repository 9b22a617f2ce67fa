/*
 * Keeps named nodes in one vector, where a node's index is its id and node 0 is the root. A
 * multimap from a hash of parent and folded name lets a child lookup compare only the nodes with
 * that hash. PathFinder splits Windows paths over this tree and caches the last folder it
 * resolved. ShownIsoName trims a recorded ISO 9660 name.
 */
#include "name_tree.h"


NameTree::NameTree()
{
    // The root keeps parent kNoNode, which ends the walk up in PathOf.
    nodes_.emplace_back();
    nodes_[0].folder = true;
}

uint64_t NameTree::Hash(size_t parent, std::string_view name)
{
    return FoldedHash(name, parent);
}

size_t NameTree::Add(size_t parent, const std::string &name, bool folder, uint64_t size)
{
    TreeNode node;
    node.name = name;
    node.parent = parent;
    node.folder = folder;
    node.size = size;
    // The first of two names that fold alike is the one found, as on a disc
    // that holds both only the first is reached.
    const uint64_t hash = Hash(parent, name);
    // The lookup runs before push_back, so the new node cannot find itself.
    const bool first = Child(parent, name, hash) == kNoNode;
    nodes_.push_back(std::move(node));
    // A later node whose name folds alike is still stored and returned, but never indexed, so
    // Child never reaches it.
    if (first)
        children_.emplace(hash, nodes_.size() - 1);
    return nodes_.size() - 1;
}

size_t NameTree::Child(size_t folder, std::string_view name) const
{
    return Child(folder, name, Hash(folder, name));
}

size_t NameTree::Child(size_t folder, std::string_view name, uint64_t hash) const
{
    // Different names can share a hash; the parent and the folded comparison decide among them.
    const auto [first, last] = children_.equal_range(hash);
    for (auto at = first; at != last; ++at)
        if (nodes_[at->second].parent == folder && SameFoldedName(nodes_[at->second].name, name))
            return at->second;
    return kNoNode;
}

size_t NameTree::Find(const std::vector<std::string_view> &names, size_t start) const
{
    size_t node = start;
    for (std::string_view name : names) {
        // A name below a file is missing. An empty list returns start itself.
        if (!nodes_[node].folder)
            return kNoNode;
        node = Child(node, name);
        if (node == kNoNode)
            return kNoNode;
    }
    return node;
}

void NameTree::Reserve(size_t nodes)
{
    nodes_.reserve(nodes);
    children_.reserve(nodes);
}

std::string NameTree::PathOf(size_t node, char separator) const
{
    std::vector<const std::string *> names;
    // The root's own name is never part of the path.
    for (; node != 0 && node != kNoNode; node = nodes_[node].parent)
        names.push_back(&nodes_[node].name);
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path += (path.empty() ? "" : std::string(1, separator)) + **name;
    return path;
}

size_t PathFinder::Find(std::string_view path, size_t start)
{
    size_t folder;
    std::string_view name;
    if (FindFolder(path, start, &folder, &name))
        return tree_.Child(folder, name);
    // No last name: the path names its start, or a folder through "..".
    WindowsPathNames(path, &names_);
    // An empty name list means the path names start itself; any other failure means a missing
    // folder.
    return names_.empty() ? start : kNoNode;
}

bool PathFinder::FindFolder(std::string_view path, size_t start, size_t *folder, std::string_view *name)
{
    // The cut keeps the separator in the folder text: "A\B" gives folder text "A\" and name "B".
    const size_t cut = path.find_last_of("\\/");
    const std::string_view folderText = cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
    WindowsPathNames(cut == std::string_view::npos ? path : path.substr(cut + 1), &names_);
    if (names_.size() != 1) {
        // "." or ".." last: the whole path tells the folder.
        WindowsPathNames(path, &names_);
        if (names_.empty())
            return false;
        *name = names_.back();
        names_.pop_back();
        *folder = tree_.Find(names_, start);
        return *folder != kNoNode && tree_[*folder].folder;
    }
    *name = names_[0];
    // The cache is used only for the same start and the same folder text.
    if (start == folderStart_ && folderText == folderText_) {
        *folder = folder_;
        return true;
    }
    WindowsPathNames(folderText, &names_);
    *folder = tree_.Find(names_, start);
    if (*folder == kNoNode || !tree_[*folder].folder)
        return false;
    // A folder once there stays, so it is kept; a missing one may come.
    folderText_ = folderText;
    folderStart_ = start;
    folder_ = *folder;
    return true;
}

std::string ShownIsoName(const std::string &recorded)
{
    std::string name = recorded;
    const size_t semicolon = name.rfind(';');
    // The suffix is dropped only when everything after the last ';' is digits: "FILE.TXT;1" gives
    // "FILE.TXT", but "A;B" stays as it is.
    if (semicolon != std::string::npos &&
        name.find_first_not_of("0123456789", semicolon + 1) == std::string::npos)
        name.erase(semicolon);
    // "README." gives "README"; a lone "." is kept.
    if (name.size() > 1 && name.back() == '.')
        name.pop_back();
    return name;
}
