/*
 * Gives each node of a tree the name it is written under on this machine. NameOnHost walks the
 * nodes in index order and reads each parent's name as already settled. It leaves out a node whose
 * name cannot be one host name, whose bytes lie past the image's end, or whose host name is
 * already taken in its folder, and shortens names that are too long through ShortenedHostName.
 * Each such change is noted, and HostNameNoteText turns a note into a line.
 */
#include "host_names.h"

#include <cstdio>
#include <unordered_set>

namespace {

// An extension counts, dot included, only up to this many bytes; a longer one is cut with the rest
// of the name.
const size_t kMostKeptExtension = 16;

bool IsOneName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// FNV-1a: the same mark for the same name, in any run.
uint32_t Mark(const std::string &name)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

}  // namespace

std::string ShortenedHostName(const std::string &name)
{
    if (name.size() <= kMostHostNameBytes)
        return name;
    const size_t dot = name.rfind('.');
    const std::string extension =
        dot != std::string::npos && name.size() - dot <= kMostKeptExtension ? name.substr(dot) : "";
    char mark[16];
    std::snprintf(mark, sizeof mark, "~%08x", Mark(name));
    // The mark is "~" and eight hex digits, nine bytes. For a 300-byte name ending ".HTM", keep =
    // 255 - 4 - 9 = 242, so the result is exactly 255 bytes.
    size_t keep = kMostHostNameBytes - extension.size() - std::string(mark).size();
    // Never cut a character in two: back up over its continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep) + mark + extension;
}

HostNames NameOnHost(const NameTree &tree, const std::function<std::string(size_t node)> &wanted)
{
    HostNames out;
    out.names.resize(tree.size());
    // The root is given a name so that its children pass the parent check below.
    out.names[0] = ".";
    // Each folder's host names so far, by folder and name.
    std::unordered_set<std::string> taken;
    for (size_t node = 1; node < tree.size(); ++node) {
        const size_t parent = tree[node].parent;
        // An empty name marks a node left out, so everything below it is left out too.
        if (out.names[parent].empty())
            continue;  // below a folder left out
        const std::string name = wanted(node);
        if (!IsOneName(name)) {
            out.notes.push_back({node, HostNameChange::NoHostName, name});
            continue;
        }
        if (tree[node].pastEnd) {
            out.notes.push_back({node, HostNameChange::PastEnd, name});
            continue;
        }
        const std::string hostName = ShortenedHostName(name);
        // The first node in index order keeps the name, and any later one is noted as Clashes.
        // This also catches a shortened name that lands on another node's name.
        if (!taken.insert(std::to_string(parent) + '/' + hostName).second) {
            out.notes.push_back({node, HostNameChange::Clashes, hostName});
            continue;
        }
        if (hostName != name)
            out.notes.push_back({node, HostNameChange::Shortened, hostName});
        out.names[node] = hostName;
    }
    return out;
}

std::string HostNameNoteText(const HostNameNote &note, const std::string &path)
{
    switch (note.change) {
    case HostNameChange::Shortened:
        return path + " is written as " + note.hostName + ": its name is longer than 255 bytes";
    case HostNameChange::Clashes:
        return path + " is left out: its name here, " + note.hostName + ", is another's in the same folder";
    case HostNameChange::NoHostName:
        return path + " is left out: no name here can hold its name";
    case HostNameChange::PastEnd:
        return path + " is left out: its bytes lie past the end of the image";
    }
    return path;
}
