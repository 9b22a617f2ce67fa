#include "name_tree.h"

#include "htm_names.h"

NameTree::NameTree()
{
    nodes_.emplace_back();
    nodes_[0].folder = true;
}

std::string NameTree::Key(size_t parent, const std::string &name) const
{
    std::string key(reinterpret_cast<const char *>(&parent), sizeof parent);
    key.reserve(key.size() + name.size());
    for (char c : name)
        key += static_cast<char>(FoldAsciiLetter(static_cast<unsigned char>(c)));
    return key;
}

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
    children_.emplace(Key(parent, name), nodes_.size() - 1);
    return nodes_.size() - 1;
}

size_t NameTree::Child(size_t folder, const std::string &name) const
{
    const auto found = children_.find(Key(folder, name));
    return found == children_.end() ? kNoNode : found->second;
}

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

std::vector<std::string> SplitWindowsPath(const std::string &path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = path.size();
        std::string name = path.substr(start, end - start);
        if (end == path.size())
            while (!name.empty() && (name.back() == '.' || name.back() == ' ') && name != "." && name != "..")
                name.pop_back();
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    return names;
}
