#pragma once

// A walk of an image's directory trees (the ISO 9660 one, and Joliet's
// where the image has it) record by record, before libisofs imports them:
// libisofs follows a folder record that points back up its own path for
// ever, and reads a folder past the image's end as if it were there. The
// walk is bounded (depth, names) and reads each folder once. Pure logic
// over a block reader.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

// Reads size bytes at offset into *bytes; false when they cannot be read.
using ReadImageBytes = std::function<bool(uint64_t offset, size_t size, std::string *bytes)>;

// What the walk allows: deeper folders or more names are refused, never
// followed. Windows itself goes no deeper than its paths allow.
const int kMostFolderDepth = 256;
const uint64_t kMostNames = 4000000;

struct TreeWalk {
    // Why the image cannot be read, naming the folder; empty when sound.
    std::string problem;
    // The first block of each file whose bytes lie past the image's end.
    std::unordered_set<uint32_t> filesPastEnd;
};

TreeWalk WalkImageTrees(uint64_t imageBytes, const ReadImageBytes &read);
