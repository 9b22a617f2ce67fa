/*
 * Walks each ISO 9660 and Joliet directory tree that the image's volume descriptors name. Every
 * folder is checked against the image's end and the depth limit, and no first block may be read
 * twice within one tree; the first problem found goes into the TreeWalk. WalkImageTrees reads
 * descriptors from block 16 on. For each primary or Joliet descriptor, Walker::WalkTree pops
 * folders from a stack, WalkFolder reads each folder a block at a time, and WalkRecords pushes
 * subfolders and notes files whose bytes lie past the end. The name count spans every tree that
 * one walker walks.
 */
#include "tree_walk.h"

#include <vector>

#include "visible_text.h"

namespace {

const uint64_t kBlock = 2048;
const int kMostDescriptors = 64;  // from block 16 to the set's terminator

// Assembles four little-endian bytes; b must hold at least at + 4 bytes.
uint32_t Little32(const std::string &b, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

struct Folder {
    uint32_t block;
    uint32_t length;
    // For example "/A/B/" for folder B inside folder A.
    std::string path;  // for messages: "/" and the names down to it
    int depth;
};

// A recorded name as a message shows it: Joliet's UCS-2 in UTF-8.
std::string ShownName(const std::string &recorded, bool joliet)
{
    if (!joliet)
        return recorded;
    std::string name;
    // The bytes are read as big-endian pairs, each taken as one code point, so a trailing odd byte
    // is dropped: 0x00 0x41 gives "A".
    for (size_t i = 0; i + 1 < recorded.size(); i += 2)
        AppendUtf8(name, static_cast<char32_t>(static_cast<unsigned char>(recorded[i]) << 8 |
                                               static_cast<unsigned char>(recorded[i + 1])));
    return name;
}

class Walker {
public:
    Walker(uint64_t imageBytes, const ReadImageBytes &read, TreeWalk &walk)
        : imageBytes_(imageBytes), read_(read), walk_(walk)
    {
    }

    // Walks one tree from its root record (34 bytes); false once it found a problem.
    bool WalkTree(const std::string &rootRecord, bool joliet)
    {
        // The set is made fresh for each tree, so the ISO and Joliet trees may share folder blocks
        // without being taken for a loop.
        std::unordered_set<uint32_t> read;  // each folder's first block, once read
        std::vector<Folder> pending = {{Little32(rootRecord, 2), Little32(rootRecord, 10), "/", 0}};
        while (!pending.empty()) {
            // Taking the last pushed folder first makes the walk depth first.
            const Folder folder = pending.back();
            pending.pop_back();
            if (!read.insert(folder.block).second)
                return Refuse("folder " + folder.path + " is a folder already read: the tree loops");
            if (!WalkFolder(folder, joliet, pending))
                return false;
        }
        return true;
    }

private:
    bool Refuse(const std::string &problem)
    {
        walk_.problem = problem;
        return false;
    }

    bool PastTheEnd(uint32_t block, uint32_t length) const
    {
        // The sum is taken in 64 bits, so a block number near UINT32_MAX times 2048 cannot wrap.
        return uint64_t(block) * kBlock + length > imageBytes_;
    }

    bool WalkFolder(const Folder &folder, bool joliet, std::vector<Folder> &pending)
    {
        if (PastTheEnd(folder.block, folder.length))
            return Refuse("folder " + folder.path + " lies past the end of the image");
        if (folder.depth > kMostFolderDepth)
            return Refuse("folder " + folder.path + " is more than " + std::to_string(kMostFolderDepth) +
                          " folders deep");
        std::string sector;
        // The last block is read whole even when the length ends inside it; a length of 0 reads
        // nothing.
        for (uint64_t offset = 0; offset < folder.length; offset += kBlock) {
            if (!read_(uint64_t(folder.block) * kBlock + offset, kBlock, &sector) || sector.size() != kBlock)
                return Refuse("folder " + folder.path + " cannot be read");
            if (!WalkRecords(sector, folder, joliet, offset == 0, pending))
                return false;
        }
        return true;
    }

    // The records of one block of a folder; they never cross a block's end.
    bool WalkRecords(const std::string &sector, const Folder &folder, bool joliet, bool first,
                     std::vector<Folder> &pending)
    {
        // Thirty-four bytes is the 33-byte record head plus at least one name byte.
        for (size_t at = 0, index = 0; at + 34 <= kBlock; ++index) {
            const size_t length = static_cast<unsigned char>(sector[at]);
            // A zero length byte marks padding, so the name length is then not read.
            const size_t nameLength = length ? static_cast<unsigned char>(sector[at + 32]) : 0;
            // For example, a record length of 40 with a name of 8 bytes needs 33 + 8 = 41 bytes,
            // so the scan stops.
            if (length < 34 || at + length > kBlock || 33 + nameLength > length)
                break;  // the rest of the block is padding, or nothing libisofs takes either
            const size_t record = at;
            at += length;
            // Only the first two records of a folder's first block are skipped, by position,
            // whatever their names.
            if (first && index < 2)
                continue;  // "." and ".."
            // Files and folders both count, across all trees the walker visits.
            if (++names_ > kMostNames)
                return Refuse("the image holds more than " + std::to_string(kMostNames) + " names");
            const uint32_t block = Little32(sector, record + 2), size = Little32(sector, record + 10);
            const bool isFolder = (static_cast<unsigned char>(sector[record + 25]) & 2) != 0;
            if (!isFolder) {
                if (PastTheEnd(block, size))
                    walk_.filesPastEnd.insert(block);
                continue;
            }
            const std::string name = ShownName(sector.substr(record + 33, nameLength), joliet);
            pending.push_back({block, size, folder.path + name + "/", folder.depth + 1});
        }
        return true;
    }

    uint64_t imageBytes_;
    const ReadImageBytes &read_;
    TreeWalk &walk_;
    uint64_t names_ = 0;
};

// Whether a supplementary descriptor is Joliet's: its escape sequence.
bool IsJoliet(const std::string &descriptor)
{
    // Bytes 88 to 90 hold the escape sequence; the three accepted final bytes are Joliet's three
    // levels.
    return descriptor[88] == '%' && descriptor[89] == '/' &&
           (descriptor[90] == '@' || descriptor[90] == 'C' || descriptor[90] == 'E');
}

}  // namespace

TreeWalk WalkImageTrees(uint64_t imageBytes, const ReadImageBytes &read)
{
    TreeWalk walk;
    Walker walker(imageBytes, read, walk);
    std::string descriptor;
    for (int i = 0; i < kMostDescriptors; ++i) {
        if (!read((16 + i) * kBlock, kBlock, &descriptor) || descriptor.size() != kBlock ||
            descriptor.compare(1, 5, "CD001") != 0)
            break;
        const unsigned char type = static_cast<unsigned char>(descriptor[0]);
        if (type == 255)
            break;
        // A supplementary descriptor without Joliet's escape sequence is passed over.
        const bool joliet = type == 2 && IsJoliet(descriptor);
        // The root record is 34 bytes at offset 156. A failed walk stops the descriptor loop, so
        // walk.problem keeps the first problem found.
        if ((type == 1 || joliet) && !walker.WalkTree(descriptor.substr(156, 34), joliet))
            break;
    }
    return walk;
}
