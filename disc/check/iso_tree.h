#pragma once

// An image's directory tree read record by record, as Windows shows it:
// the Joliet tree where the image has one, else the ISO 9660 names as
// ShownIsoName gives them; Rock Ridge left unread. Every folder is checked
// against the image's end before it is read and read once, so a folder
// that points back up its own path ends the read instead of looping. Pure
// logic over a block reader.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "name_tree.h"

// Reads size bytes at offset into *bytes; false when they cannot be read.
using ReadImageBytes = std::function<bool(uint64_t offset, size_t size, std::string *bytes)>;

// What the read allows: deeper folders or more names are refused, never
// followed. Windows itself goes no deeper than its paths allow.
const int kMostFolderDepth = 256;
const uint64_t kMostNames = 4000000;
const uint64_t kIsoBlockSize = 2048;

// Where a piece of a file's bytes lies; a file of more than 4 GiB has many.
struct ImageExtent {
    uint64_t offset;
    uint32_t bytes;
};

struct IsoTree {
    // Why the image cannot be read, naming the folder; empty when sound.
    std::string problem;
    bool joliet = false;
    // The names; a file whose bytes lie past the image's end is pastEnd.
    NameTree tree;
    // Node n's bytes lie in extents[extentStart[n]] up to extentStart[n + 1].
    std::vector<ImageExtent> extents;
    std::vector<size_t> extentStart;
};

IsoTree ReadIsoTree(uint64_t imageBytes, const ReadImageBytes &read);
