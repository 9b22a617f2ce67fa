#include "udf_tree.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>

#include "code_page.h"

namespace {

const uint16_t kFileSetTag = 256, kFileIdTag = 257, kMoreDescriptorsTag = 258, kIndirectEntryTag = 259,
               kFileEntryTag = 261, kExtendedFileEntryTag = 266;
const uint16_t kRewritableStrategy = 4096;  // a direct entry, then an indirect one to its successor
const uint8_t kFolderType = 4, kVatType = 248, kMetadataType = 250, kMetadataMirrorType = 251;
const uint32_t kBlock = kIsoBlockSize;
const uint32_t kUnmapped = UINT32_MAX;
const size_t kFileIdHead = 38;  // a file identifier descriptor before its names
const uint32_t kVatSearchBlocks = 32;  // the table's entry lies this near the image's end
// Indirect entries followed from one file's first entry to its newest.
const unsigned kMostIndirections = 1024;
// Far more than a folder of kMostNames records needs; a folder is held whole
// while its records are read, as a record may cross a block's end.
const uint64_t kMostFolderBytes = 1024 * 1024 * 1024;

// A block in the volume: which partition map, and its number there.
struct Address {
    uint16_t map;
    uint32_t block;
};

Address LongAddress(const std::string &b, size_t at)
{
    return {Little16(b, at + 8), Little32(b, at + 4)};
}

// A file entry: what it is and where its bytes lie.
struct Entry {
    uint8_t type = 0;
    uint64_t size = 0;
    bool pastEnd = false;
    std::vector<ImageExtent> extents;
};

// A name as recorded (CS0: a byte that says 8 or 16 bits a character, then
// the characters); false when it is in neither.
bool DecodeName(std::string_view recorded, std::string *name)
{
    if (recorded.empty())
        return false;
    const unsigned char bits = static_cast<unsigned char>(recorded[0]);
    recorded.remove_prefix(1);
    if (bits == 16 || bits == 255) {
        if (recorded.size() % 2 != 0)
            return false;
        *name = Utf16ToUtf8(recorded, true);
        return true;
    }
    if (bits != 8 && bits != 254)
        return false;
    std::string wide;  // each byte is a character of Latin-1: one UTF-16 unit
    for (char c : recorded) {
        wide += '\0';
        wide += c;
    }
    *name = Utf16ToUtf8(wide, true);
    return true;
}

class UdfReader {
public:
    UdfReader(uint64_t imageBytes, const UdfVolume &volume, const ReadImageBytes &read, DiscTree &out)
        : imageBytes_(imageBytes), volume_(volume), read_(read), out_(out),
          mostDescriptorBlocks_(imageBytes / kBlock), mostFolderBytes_(imageBytes)
    {
        out_.extentStart = {0, 0};
    }

    // Sets up the maps that need tables read from the disc; false with the
    // problem when one cannot be read.
    bool ReadMaps()
    {
        for (size_t m = 0; m < volume_.maps.size(); ++m)
            if (volume_.maps[m].kind == UdfMapKind::Physical || volume_.maps[m].kind == UdfMapKind::Sparable)
                physicalMap_ = static_cast<uint16_t>(m);
        for (const UdfPartitionMap &map : volume_.maps) {
            if (map.kind == UdfMapKind::Sparable && !ReadSparingTable(map))
                return Fail("its sparing table cannot be read");
            if (map.kind != UdfMapKind::Physical && map.kind != UdfMapKind::Sparable && physicalMap_ == kNoMap)
                return Fail("it maps no physical partition for its others to lie in");
            if (map.kind == UdfMapKind::Virtual && !ReadVirtualTable())
                return Fail("it has no virtual allocation table near its end");
            if (map.kind == UdfMapKind::Metadata && !ReadMetadataFile(map))
                return Fail("its metadata file cannot be read");
        }
        return true;
    }

    bool ReadTree()
    {
        std::string block;
        if (!ReadDescriptor({volume_.fileSetMap, volume_.fileSetBlock}, {kFileSetTag}, &block))
            return Fail("its file set descriptor cannot be read");
        const Address root = LongAddress(block, 400);
        Entry entry;
        if (!ReadEntry(root, &entry) || entry.type != kFolderType)
            return out_.problem.empty() && Fail("its root folder cannot be read");
        std::vector<Folder> pending;
        pending.push_back({0, root, std::move(entry), 0});
        return ReadFoldersOnce(
            std::move(pending), [](const Folder &folder) { return uint64_t(folder.at.map) << 32 | folder.at.block; },
            [this](const Folder &folder, std::vector<Folder> &more) { return ReadFolder(folder, more); }, out_);
    }

private:
    static const uint16_t kNoMap = UINT16_MAX;

    struct Folder {
        size_t node;
        Address at;
        Entry entry;
        int depth;
    };

    bool Fail(const std::string &problem)
    {
        out_.problem = "its UDF volume: " + problem;
        return false;
    }

    bool Refuse(const Folder &folder, const std::string &problem)
    {
        out_.problem = FolderProblem(out_.tree, folder.node, problem);
        return false;
    }

    // The block's image offset in the physical partition.
    uint64_t PhysicalOffset(uint32_t block) const { return (uint64_t(volume_.partitionStart) + block) * kBlock; }

    // Where a block of the volume lies in the image; false when its map
    // does not map it.
    bool Locate(Address at, uint64_t *offset) const
    {
        if (at.map >= volume_.maps.size())
            return false;
        const UdfPartitionMap &map = volume_.maps[at.map];
        switch (map.kind) {
        case UdfMapKind::Physical:
            *offset = PhysicalOffset(at.block);
            return true;
        case UdfMapKind::Sparable: {
            const uint32_t packet = at.block - at.block % std::max<uint32_t>(map.packetBlocks, 1);
            const auto spared = spared_.find(packet);
            *offset = spared == spared_.end() ? PhysicalOffset(at.block)
                                              : (uint64_t(spared->second) + (at.block - packet)) * kBlock;
            return true;
        }
        case UdfMapKind::Virtual:
            if (at.block >= virtualBlocks_.size() || virtualBlocks_[at.block] == kUnmapped)
                return false;
            *offset = PhysicalOffset(virtualBlocks_[at.block]);
            return true;
        case UdfMapKind::Metadata:
            return LocateInMetadata(uint64_t(at.block) * kBlock, offset);
        }
        return false;
    }

    // A byte of the metadata file: its pieces lie where their extents say.
    bool LocateInMetadata(uint64_t byte, uint64_t *offset) const
    {
        const auto after = std::upper_bound(metadataStarts_.begin(), metadataStarts_.end(), byte);
        if (after == metadataStarts_.begin())
            return false;
        const size_t piece = static_cast<size_t>(after - metadataStarts_.begin() - 1);
        const ImageExtent &extent = metadata_.extents[piece];
        const uint64_t into = byte - metadataStarts_[piece];
        if (into >= extent.bytes || extent.offset == ImageExtent::kZeros)
            return false;
        *offset = extent.offset + into;
        return true;
    }

    // Reads the block at an address whose tag must be one of ids and name
    // the block it lies in; into *block.
    bool ReadDescriptor(Address at, std::initializer_list<uint16_t> ids, std::string *block)
    {
        uint64_t offset = 0;
        UdfTag tag;
        return Locate(at, &offset) && offset <= imageBytes_ && kBlock <= imageBytes_ - offset &&
               read_(offset, kBlock, block) && block->size() == kBlock && ReadUdfTag(*block, at.block, &tag) &&
               std::find(ids.begin(), ids.end(), tag.id) != ids.end();
    }

    // Adds the image pieces of bytes from a block of a map on: one piece
    // where the map keeps them together, else one a block. False when the
    // pieces are too many.
    bool AddPieces(Address at, uint32_t bytes, Entry *entry)
    {
        uint64_t offset = 0;
        for (uint32_t done = 0; done < bytes;) {
            const uint32_t block = at.block + done / kBlock;
            const bool physical = at.map < volume_.maps.size() && volume_.maps[at.map].kind == UdfMapKind::Physical;
            const uint32_t piece = physical ? bytes - done : std::min(bytes - done, kBlock);
            if (!Locate({at.map, block}, &offset)) {
                entry->pastEnd = true;
                offset = imageBytes_;
            }
            if (!AddExtent(entry, {offset, piece}))
                return false;
            done += piece;
        }
        return true;
    }

    bool AddExtent(Entry *entry, ImageExtent extent)
    {
        if (++extentCount_ > kMostExtents)
            return Fail("its files lie in more than " + std::to_string(kMostExtents) + " pieces");
        if (extent.offset != ImageExtent::kZeros &&
            (extent.offset > imageBytes_ || extent.bytes > imageBytes_ - extent.offset))
            entry->pastEnd = true;
        std::vector<ImageExtent> &extents = entry->extents;
        if (!extents.empty() && extent.offset != ImageExtent::kZeros && extents.back().offset != ImageExtent::kZeros &&
            extents.back().offset + extents.back().bytes == extent.offset &&
            uint64_t(extents.back().bytes) + extent.bytes <= UINT32_MAX) {
            extents.back().bytes += extent.bytes;
            return true;
        }
        extents.push_back(extent);
        return true;
    }

    // The allocation descriptors of bytes [from, from + length) of block,
    // recorded in a map: short or long ones. Follows their continuations.
    bool ReadDescriptors(std::string block, size_t from, uint32_t length, bool longForm, uint16_t map, Entry *entry)
    {
        const size_t step = longForm ? 16 : 8;
        for (;;) {
            Address next{kNoMap, 0};
            for (size_t at = from; at + step <= from + length; at += step) {
                const uint32_t raw = Little32(block, at);
                const uint32_t bytes = raw & 0x3fffffff;
                const Address where = longForm ? LongAddress(block, at) : Address{map, Little32(block, at + 4)};
                if (bytes == 0)
                    break;
                const unsigned kind = raw >> 30;
                if (kind == 3) {
                    next = where;
                    break;
                }
                if (!(kind == 0 ? AddPieces(where, bytes, entry) : AddExtent(entry, {ImageExtent::kZeros, bytes})))
                    return false;
            }
            if (next.map == kNoMap)
                return true;
            // The continuation is a block of descriptors of its own.
            if (++descriptorBlocks_ > mostDescriptorBlocks_)
                return Fail("its files' allocation descriptors run on past the image's blocks");
            if (!ReadDescriptor(next, {kMoreDescriptorsTag}, &block)) {
                entry->pastEnd = true;
                return true;
            }
            from = 24;
            length = std::min<uint32_t>(Little32(block, 20), kBlock - 24);
            map = next.map;
        }
    }

    // The newest file entry from the one at *at on, into *block and *at.
    // Write-once discs rewrite an entry in a new place, and an indirect
    // entry after the old one (or in its place) points there.
    bool ReadNewestEntry(Address *at, std::string *block)
    {
        std::string after;
        std::vector<uint64_t> seen;  // the entries left behind, to tell a loop
        for (;;) {
            if (!ReadDescriptor(*at, {kFileEntryTag, kExtendedFileEntryTag, kIndirectEntryTag}, block))
                return false;
            const bool indirect = Little16(*block, 0) == kIndirectEntryTag;
            if (!indirect && (Little16(*block, 20) != kRewritableStrategy ||
                              !ReadDescriptor({at->map, at->block + 1}, {kIndirectEntryTag}, &after)))
                return true;
            if (++indirections_ > mostDescriptorBlocks_)
                return Fail("its file entries lead on through more indirect entries than the image has blocks");
            seen.push_back(uint64_t(at->map) << 32 | at->block);
            *at = LongAddress(indirect ? *block : after, 36);
            if (std::find(seen.begin(), seen.end(), uint64_t(at->map) << 32 | at->block) != seen.end() ||
                seen.size() > kMostIndirections)
                return false;
        }
    }

    // Reads the file entry at an address: its type, size and pieces.
    bool ReadEntry(Address at, Entry *entry)
    {
        std::string block;
        if (!ReadNewestEntry(&at, &block))
            return false;
        const bool extended = Little16(block, 0) == kExtendedFileEntryTag;
        const size_t head = extended ? 216 : 176;
        const uint64_t attributes = Little32(block, extended ? 208 : 168);
        const uint64_t descriptors = Little32(block, extended ? 212 : 172);
        if (head + attributes + descriptors > kBlock)
            return false;
        entry->type = static_cast<uint8_t>(block[27]);
        entry->size = Little64(block, 56);
        const size_t from = head + static_cast<size_t>(attributes);
        switch (Little16(block, 34) & 7) {
        case 0:
        case 1:
            if (!ReadDescriptors(block, from, static_cast<uint32_t>(descriptors), (Little16(block, 34) & 7) == 1,
                                 at.map, entry))
                return false;
            break;
        case 3: {  // the bytes are in the entry itself
            uint64_t offset = 0;
            Locate(at, &offset);
            if (!AddExtent(entry, {offset + from, static_cast<uint32_t>(descriptors)}))
                return false;
            break;
        }
        default:
            return false;
        }
        return TrimToSize(entry);
    }

    // The pieces cut to the size the entry records; false when they hold less.
    static bool TrimToSize(Entry *entry)
    {
        uint64_t kept = 0;
        size_t count = 0;
        for (; count < entry->extents.size() && kept < entry->size; ++count) {
            ImageExtent &extent = entry->extents[count];
            extent.bytes = static_cast<uint32_t>(std::min<uint64_t>(extent.bytes, entry->size - kept));
            kept += extent.bytes;
        }
        entry->extents.resize(count);
        return kept == entry->size;
    }

    bool ReadSparingTable(const UdfPartitionMap &map)
    {
        for (uint32_t table : map.sparingTables) {
            std::string block;
            UdfTag tag;
            const uint64_t offset = uint64_t(table) * kBlock;
            if (offset > imageBytes_ || kBlock > imageBytes_ - offset || !read_(offset, kBlock, &block) ||
                block.size() != kBlock || !ReadUdfTag(block, table, &tag) || block.compare(17, 18, "*UDF Sparing Table") != 0)
                continue;
            const size_t entries = std::min<size_t>(Little16(block, 48), (kBlock - 56) / 8);
            for (size_t e = 0; e < entries; ++e) {
                const uint32_t original = Little32(block, 56 + 8 * e);
                if (original < 0xfffffff0)
                    spared_.emplace(original, Little32(block, 60 + 8 * e));
            }
            return true;
        }
        return false;
    }

    // The virtual allocation table: a file whose entry is among the last
    // blocks recorded.
    bool ReadVirtualTable()
    {
        const uint64_t blocks = imageBytes_ / kBlock;
        for (uint64_t b = blocks; b-- > 0 && blocks - b <= kVatSearchBlocks && b >= volume_.partitionStart;) {
            Entry entry;
            const Address at{physicalMap_, static_cast<uint32_t>(b - volume_.partitionStart)};
            // One entry a block at most, and the table's header.
            if (!ReadEntry(at, &entry) || entry.pastEnd || entry.size > blocks * 4 + kBlock ||
                (entry.type != kVatType && entry.type != 0))
                continue;
            std::string table;
            if (!ReadBytes(entry, &table))
                continue;
            size_t from = 0, to = table.size();
            if (entry.type == kVatType) {
                from = table.size() >= 2 ? Little16(table, 0) : table.size() + 1;
            } else if (to < 36 || table.compare(to - 35, 22, "*UDF Virtual Alloc Tbl") != 0) {
                continue;
            } else {
                to -= 36;
            }
            if (from > to)
                continue;
            for (size_t at2 = from; at2 + 4 <= to; at2 += 4)
                virtualBlocks_.push_back(Little32(table, at2));
            return true;
        }
        return false;
    }

    bool ReadMetadataFile(const UdfPartitionMap &map)
    {
        for (uint32_t block : {map.metadataFile, map.mirrorFile}) {
            Entry entry;
            if (ReadEntry({physicalMap_, block}, &entry) && !entry.pastEnd &&
                (entry.type == kMetadataType || entry.type == kMetadataMirrorType)) {
                metadata_ = std::move(entry);
                uint64_t start = 0;
                for (const ImageExtent &extent : metadata_.extents) {
                    metadataStarts_.push_back(start);
                    start += extent.bytes;
                }
                return true;
            }
        }
        return false;
    }

    // A file's whole bytes, for a folder or a table: together no more than
    // the image holds.
    bool ReadBytes(const Entry &entry, std::string *bytes)
    {
        if (entry.pastEnd || entry.size > mostFolderBytes_ || entry.size > kMostFolderBytes)
            return false;
        mostFolderBytes_ -= entry.size;
        bytes->clear();
        std::string piece;
        for (const ImageExtent &extent : entry.extents) {
            if (extent.offset == ImageExtent::kZeros)
                piece.assign(extent.bytes, '\0');
            else if (!read_(extent.offset, extent.bytes, &piece) || piece.size() != extent.bytes)
                return false;
            bytes->append(piece);
        }
        return true;
    }

    bool ReadFolder(const Folder &folder, std::vector<Folder> &pending)
    {
        if (folder.depth > kMostFolderDepth)
            return Refuse(folder, "is more than " + std::to_string(kMostFolderDepth) + " folders deep");
        std::string records;
        if (!ReadBytes(folder.entry, &records))
            return Refuse(folder, folder.entry.pastEnd ? "lies past the end of the image"
                                                      : "cannot be read, or the folders hold more than the image");
        for (size_t at = 0; at < records.size();) {
            UdfTag tag;
            const size_t nameBytes = at + kFileIdHead <= records.size()
                                         ? static_cast<unsigned char>(records[at + 19]) + size_t(Little16(records, at + 36))
                                         : 0;
            const size_t length = (kFileIdHead + nameBytes + 3) / 4 * 4;
            if (at + kFileIdHead > records.size() || at + kFileIdHead + nameBytes > records.size() ||
                !ReadUdfTag(std::string_view(records).substr(at, std::min(length, records.size() - at)),
                            Little32(records, at + 12), &tag) ||
                tag.id != kFileIdTag)
                return Refuse(folder, "holds a malformed record");
            if (!AddRecord(records, at, folder, pending))
                return false;
            at += length;
        }
        return true;
    }

    // The record at at: a file or folder, unless it is deleted, the parent
    // or another system's stream.
    bool AddRecord(const std::string &records, size_t at, const Folder &folder, std::vector<Folder> &pending)
    {
        const unsigned char traits = static_cast<unsigned char>(records[at + 18]);
        if (traits & (4 | 8 | 16))
            return true;
        if (++names_ > kMostNames) {
            out_.problem = "the image holds more than " + std::to_string(kMostNames) + " names";
            return false;
        }
        std::string name;
        const size_t nameAt = at + kFileIdHead + Little16(records, at + 36);
        if (!DecodeName(std::string_view(records).substr(nameAt, static_cast<unsigned char>(records[at + 19])), &name))
            return Refuse(folder, "holds a name in no coding Windows reads");
        const Address where = LongAddress(records, at + 20);
        Entry entry;
        if (!ReadEntry(where, &entry)) {
            if (!out_.problem.empty())
                return false;
            return Refuse(folder, "holds \"" + name + "\", whose file entry cannot be read");
        }
        const bool isFolder = entry.type == kFolderType;
        const size_t node = out_.tree.Add(folder.node, name, isFolder);
        out_.extentStart.push_back(out_.extents.size());
        if (isFolder) {
            pending.push_back({node, where, std::move(entry), folder.depth + 1});
            return true;
        }
        TreeNode &file = out_.tree[node];
        file.size = entry.size;
        file.pastEnd = entry.pastEnd;
        out_.extents.insert(out_.extents.end(), entry.extents.begin(), entry.extents.end());
        out_.extentStart.back() = out_.extents.size();
        return true;
    }

    uint64_t imageBytes_;
    const UdfVolume &volume_;
    const ReadImageBytes &read_;
    DiscTree &out_;
    uint16_t physicalMap_ = kNoMap;
    std::unordered_map<uint32_t, uint32_t> spared_;  // a packet's first block, and where it went
    std::vector<uint32_t> virtualBlocks_;
    Entry metadata_;
    std::vector<uint64_t> metadataStarts_;  // each metadata piece's first byte in the file
    uint64_t names_ = 0, extentCount_ = 0, descriptorBlocks_ = 0, indirections_ = 0;
    const uint64_t mostDescriptorBlocks_;
    uint64_t mostFolderBytes_;
};

}  // namespace

DiscTree ReadUdfTree(uint64_t imageBytes, const UdfVolume &volume, const ReadImageBytes &read)
{
    DiscTree out;
    out.names = DiscNames::Udf;
    out.udfRevision = volume.revision;
    UdfReader reader(imageBytes, volume, read, out);
    if (reader.ReadMaps())
        reader.ReadTree();
    return out;
}
