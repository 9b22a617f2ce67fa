#pragma once

// The names a tree of Windows names is written under on this machine's
// file system, which holds at most 255 bytes a name, tells case apart and
// takes no "/": a name too long is shortened to one that stays the same
// from run to run, and a name that would land on another's is left out,
// never written over it. Each change is noted. Pure logic.

#include <functional>
#include <string>
#include <vector>

#include "name_tree.h"

const size_t kMostHostNameBytes = 255;

enum class HostNameChange {
    Shortened,  // written under a shorter name
    Clashes,    // its host name is another's in the same folder: left out
    NoHostName, // no host name can hold it ("", ".", "..", "/", NUL): left out
    PastEnd,    // its bytes lie past the image's end: left out
};

struct HostNameNote {
    size_t node;
    HostNameChange change;
    std::string hostName;  // what it is written as, or would have been
};

struct HostNames {
    std::vector<std::string> names;  // by node; "" for one left out, and all below it
    std::vector<HostNameNote> notes;
};

// wanted gives a node's name in UTF-8.
HostNames NameOnHost(const NameTree &tree, const std::function<std::string(size_t node)> &wanted);

// name cut to at most kMostHostNameBytes, at a UTF-8 character's start,
// with a mark made from the whole name and its extension kept; name
// itself when it fits.
std::string ShortenedHostName(const std::string &name);

// One line for a note: path (the node's, as a user reads it) and what
// became of it.
std::string HostNameNoteText(const HostNameNote &note, const std::string &path);
