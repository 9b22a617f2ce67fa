#pragma once

// An image's directory tree as Windows shows it, read from whichever file
// system Windows would mount: a UDF volume it reads (udf_tree.h), else the
// Joliet tree, else the ISO 9660 names (iso_tree.h). Pure logic over a
// block reader, within fixed bounds.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "name_tree.h"

// Reads size bytes at offset into *bytes; false when they cannot be read.
using ReadImageBytes = std::function<bool(uint64_t offset, size_t size, std::string *bytes)>;

// What the read allows: deeper folders or more names are refused, never
// followed. Windows itself goes no deeper than its paths allow.
const int kMostFolderDepth = 256;
const uint64_t kMostNames = 4000000;
// Pieces of files in all; a file on a disc that maps its blocks one by one
// may have as many as it has blocks.
const uint64_t kMostExtents = 16000000;
const uint64_t kIsoBlockSize = 2048;

// Where a piece of a file's bytes lies; a file of more than 4 GiB, or one
// recorded in many places, has many. A piece never recorded reads as zeros.
struct ImageExtent {
    static const uint64_t kZeros = UINT64_MAX;
    uint64_t offset;  // kZeros for a piece never recorded
    uint32_t bytes;
};

// The file system whose names the tree holds.
enum class DiscNames { Iso9660, Joliet, Udf };

struct DiscTree {
    // Why the image cannot be read, naming the folder; empty when sound.
    std::string problem;
    DiscNames names = DiscNames::Iso9660;
    uint16_t udfRevision = 0;  // 0x0102 to 0x0260 when names is Udf
    // Why a UDF volume on the image was passed over for the ISO 9660 one;
    // empty when there was none or it was read.
    std::string udfPassedOver;
    // The names; a file whose bytes lie past the image's end is pastEnd.
    NameTree tree;
    // Node n's bytes lie in extents[extentStart[n]] up to extentStart[n + 1].
    std::vector<ImageExtent> extents;
    std::vector<size_t> extentStart;
};

// Numbers as the disc records them, least significant byte first.
inline uint16_t Little16(std::string_view b, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

inline uint32_t Little32(std::string_view b, size_t at)
{
    return uint32_t(Little16(b, at)) | uint32_t(Little16(b, at + 2)) << 16;
}

inline uint64_t Little64(std::string_view b, size_t at)
{
    return uint64_t(Little32(b, at)) | uint64_t(Little32(b, at + 4)) << 32;
}

// "folder /A/B/ " and the problem, for the folder at node.
std::string FolderProblem(const NameTree &tree, size_t node, const std::string &problem);

// Reads the folders from pending on, depth first, each subfolder in the
// order its folder lists it, each folder once: key(folder) tells them
// apart, so a folder that points back up its own path ends the read in
// out.problem instead of looping. read(folder, pending) reads one folder,
// adding its subfolders (each with a node) to pending; false ends the read.
template <typename Folder, typename Key, typename Read>
bool ReadFoldersOnce(std::vector<Folder> pending, Key key, Read read, DiscTree &out)
{
    std::unordered_set<uint64_t> done;
    while (!pending.empty()) {
        Folder folder = std::move(pending.back());
        pending.pop_back();
        if (!done.insert(key(folder)).second) {
            out.problem = FolderProblem(out.tree, folder.node, "is a folder already read: the tree loops");
            return false;
        }
        const size_t before = pending.size();
        if (!read(folder, pending))
            return false;
        std::reverse(pending.begin() + static_cast<long>(before), pending.end());
    }
    return true;
}

// The tree of the file system Windows would mount; its problem says why
// none could be read.
DiscTree ReadDiscTree(uint64_t imageBytes, const ReadImageBytes &read);

// "UDF 2.60 names", "Joliet names" or "ISO 9660 names".
std::string DiscNamesText(const DiscTree &disc);
