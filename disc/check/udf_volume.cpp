/*
 * Decides whether a disc image holds a UDF volume that Windows would mount, and gathers what
 * reading its tree needs. ReadUdfVolume checks the recognition sequence from block 16, finds an
 * anchor, then reads the main volume descriptor sequence, and the reserve one if a descriptor is
 * still missing, keeping the latest partition and logical volume descriptors. It then checks the
 * logical volume's regid, revision, block size and partition maps, and the partition those maps
 * name. Each refusal leaves a sentence in volume.problem and stops. The anchor and every sequence
 * block must pass ReadUdfTag's checksum, location and CRC checks.
 */
#include "udf_volume.h"

#include <cstdio>
#include <cstring>

namespace {

const uint64_t kRecognitionStart = 16 * kIsoBlockSize;
// Bounds the recognition walk, so an image made only of known descriptors without NSR still ends.
const int kMostRecognitionDescriptors = 64;
const uint32_t kAnchorBlock = 256;
const uint16_t kVolumePointerTag = 3, kPartitionTag = 5, kLogicalVolumeTag = 6, kTerminatorTag = 8,
               kAnchorTag = 2;

// CRC-CCITT (x^16 + x^12 + x^5 + 1, from 0), as descriptor tags record
// it; a byte at a time, as every entry and record on a disc has one.
struct CrcTable {
    uint16_t next[256];
    // next() zero-fills the array, which a constexpr constructor needs before the loop assigns it.
    constexpr CrcTable() : next()
    {
        for (unsigned byte = 0; byte < 256; ++byte) {
            // The byte goes into the high eight bits and is shifted out through the polynomial;
            // byte 1 starts at 0x0100, reaches 0x8000 after seven shifts and becomes 0x1021 on the
            // eighth.
            uint16_t crc = static_cast<uint16_t>(byte << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
            next[byte] = crc;
        }
    }
};
constexpr CrcTable kCrcTable;

// Table-driven: the index is the CRC's high byte xor the next data byte, and the cast drops the
// bits shifted past 16. The caller must keep from + length within b, as ReadUdfTag does.
uint16_t TagCrc(std::string_view b, size_t from, size_t length)
{
    uint16_t crc = 0;
    for (size_t i = from; i < from + length; ++i)
        crc = static_cast<uint16_t>(crc << 8 ^ kCrcTable.next[(crc >> 8 ^ static_cast<unsigned char>(b[i])) & 0xff]);
    return crc;
}

// Whether the regid at offset at names identifier (a leading flags byte, then the name).
bool IsRegid(const std::string &b, size_t at, const char *identifier)
{
    // Only the identifier's own bytes are compared, so a longer name that begins with it also
    // matches.
    return b.compare(at + 1, std::strlen(identifier), identifier) == 0;
}

// Whether the recognition sequence from block 16 holds a UDF volume: a
// beginning, then NSR02 or NSR03 before the end.
bool IsRecognised(const ReadImageBytes &read)
{
    // An identifier outside this list ends the search with false, as does TEA01 before any NSR.
    static const char *const kKnown[] = {"CD001", "CDW02", "BOOT2", "BEA01", "NSR02", "NSR03", "TEA01"};
    std::string block;
    bool begun = false;
    for (int i = 0; i < kMostRecognitionDescriptors; ++i) {
        if (!read(kRecognitionStart + uint64_t(i) * kIsoBlockSize, kIsoBlockSize, &block) ||
            block.size() != kIsoBlockSize)
            return false;
        const std::string id = block.substr(1, 5);
        bool known = false;
        for (const char *k : kKnown)
            known = known || id == k;
        if (!known || id == "TEA01")
            return false;
        // NSR02 or NSR03 counts only after BEA01 has been seen; one before it is passed over.
        begun = begun || id == "BEA01";
        if (begun && (id == "NSR02" || id == "NSR03"))
            return true;
    }
    return false;
}

struct Descriptors {
    std::string partition, logicalVolume;  // the latest of each, by sequence number
};

// read_blocks_ counts across the recursion that follows pointers, so a chain of pointers that
// loops stops after kMostUdfDescriptors blocks.
class SequenceReader {
public:
    SequenceReader(uint64_t imageBytes, const ReadImageBytes &read) : imageBytes_(imageBytes), read_(read) {}

    // Reads the sequence of length bytes from block start, following
    // pointers to its continuations; false when a block cannot be read.
    bool Read(uint32_t start, uint32_t length, Descriptors *out)
    {
        std::string block;
        // length is in bytes and is divided down, so a trailing partial block is not read.
        for (uint32_t i = 0; i < length / kIsoBlockSize; ++i) {
            if (++read_blocks_ > kMostUdfDescriptors)
                return false;
            const uint32_t at = start + i;
            UdfTag tag;
            // The block must lie wholly inside the image, and its tag must record this block as
            // its location.
            if ((uint64_t(at) + 1) * kIsoBlockSize > imageBytes_ ||
                !read_(uint64_t(at) * kIsoBlockSize, kIsoBlockSize, &block) || !ReadUdfTag(block, at, &tag))
                return false;
            if (tag.id == kTerminatorTag)
                return true;
            if (tag.id == kVolumePointerTag)
                return Read(Little32(block, 24), Little32(block, 20), out);
            if (tag.id == kPartitionTag)
                Keep(block, &out->partition);
            if (tag.id == kLogicalVolumeTag)
                Keep(block, &out->logicalVolume);
        }
        return true;
    }

private:
    // Keeps the descriptor with the higher sequence number.
    static void Keep(const std::string &block, std::string *kept)
    {
        // With >=, a later block with an equal sequence number replaces the earlier one.
        if (kept->empty() || Little32(block, 16) >= Little32(*kept, 16))
            *kept = block;
    }

    uint64_t imageBytes_;
    // A reference: the reader passed in must outlive this object.
    const ReadImageBytes &read_;
    int read_blocks_ = 0;
};

// The anchor at block 256, else at N - 256 or N - 1 of an image of N blocks.
bool ReadAnchor(uint64_t imageBytes, const ReadImageBytes &read, std::string *anchor)
{
    const uint64_t blocks = imageBytes / kIsoBlockSize;
    // With fewer than 256 blocks, blocks - 256 wraps to a huge value that place < blocks rejects;
    // place >= kAnchorBlock keeps both end places from falling before block 256.
    const uint64_t places[] = {kAnchorBlock, blocks - 256, blocks - 1};
    for (uint64_t place : places) {
        UdfTag tag;
        if (place < blocks && place >= kAnchorBlock &&
            read(place * kIsoBlockSize, kIsoBlockSize, anchor) && anchor->size() == kIsoBlockSize &&
            ReadUdfTag(*anchor, static_cast<uint32_t>(place), &tag) && tag.id == kAnchorTag)
            return true;
    }
    return false;
}

// The partition maps of a logical volume descriptor; false with *why when
// one is of a kind Windows does not read.
bool ReadMaps(const std::string &lvd, UdfVolume *volume)
{
    // The map table's length is at byte 264 and the count at 268; the table must fit after byte
    // 440 of the block, and each map takes at least six bytes.
    const uint32_t count = Little32(lvd, 268);
    const uint32_t tableBytes = Little32(lvd, 264);
    if (tableBytes > kIsoBlockSize - 440 || count > tableBytes / 6) {
        volume->problem = "its partition maps do not fit its logical volume descriptor";
        return false;
    }
    size_t at = 440;
    const size_t end = 440 + tableBytes;
    for (uint32_t i = 0; i < count; ++i) {
        // A header that would run past the table's end reads as type 0 and is reported as
        // malformed.
        const unsigned type = at + 2 <= end ? static_cast<unsigned char>(lvd[at]) : 0;
        const unsigned length = at + 2 <= end ? static_cast<unsigned char>(lvd[at + 1]) : 0;
        UdfPartitionMap map;
        // A type 1 map is six bytes with its partition number at +4, and keeps UdfPartitionMap's
        // default kind.
        if (type == 1 && length == 6 && at + 6 <= end) {
            map.partitionNumber = Little16(lvd, at + 4);
        } else if (type == 2 && length == 64 && at + 64 <= end) {
            // A type 2 map is 64 bytes: its regid is at +4 and its partition number at +38.
            map.partitionNumber = Little16(lvd, at + 38);
            if (IsRegid(lvd, at + 4, "*UDF Virtual Partition")) {
                map.kind = UdfMapKind::Virtual;
            } else if (IsRegid(lvd, at + 4, "*UDF Metadata Partition")) {
                map.kind = UdfMapKind::Metadata;
                map.metadataFile = Little32(lvd, at + 40);
                map.mirrorFile = Little32(lvd, at + 44);
            } else if (IsRegid(lvd, at + 4, "*UDF Sparable Partition")) {
                map.kind = UdfMapKind::Sparable;
                map.packetBlocks = Little16(lvd, at + 40);
                const unsigned tables = static_cast<unsigned char>(lvd[at + 42]);
                // At most four sparing table locations are kept, read from +48 onward.
                for (unsigned t = 0; t < tables && t < 4; ++t)
                    map.sparingTables.push_back(Little32(lvd, at + 48 + 4 * t));
            } else {
                volume->problem = "it has a partition map of a kind Windows does not read";
                return false;
            }
        } else {
            volume->problem = "its partition map " + std::to_string(i + 1) + " is malformed";
            return false;
        }
        volume->maps.push_back(map);
        // Moves on by the map's own length; a six-byte map first puts the next map at 446.
        at += length;
    }
    return true;
}

// The logical volume's revision, block size, maps and file set.
bool ReadLogicalVolume(const std::string &lvd, UdfVolume *volume)
{
    if (!IsRegid(lvd, 216, "*OSTA UDF Compliant")) {
        volume->problem = "its logical volume is not marked as UDF";
        return false;
    }
    // The revision is at byte 240, the block size at 212, and the file set's block and map index
    // at 252 and 256.
    volume->revision = Little16(lvd, 240);
    const uint32_t blockSize = Little32(lvd, 212);
    volume->fileSetBlock = Little32(lvd, 252);
    volume->fileSetMap = Little16(lvd, 256);
    if (volume->revision < kOldestUdfRevision || volume->revision > kNewestUdfRevision) {
        volume->problem = "it is UDF " + UdfRevisionText(volume->revision) + ", and Windows reads UDF " +
                          UdfRevisionText(kOldestUdfRevision) + " to " + UdfRevisionText(kNewestUdfRevision);
        return false;
    }
    if (blockSize != kIsoBlockSize) {
        volume->problem = "its blocks are of " + std::to_string(blockSize) +
                          " bytes, and Windows reads a disc's UDF in blocks of 2048";
        return false;
    }
    return ReadMaps(lvd, volume);
}

bool ReadPartition(const std::string &pd, UdfVolume *volume)
{
    // The partition number is at byte 22 and the partition's first block at 188.
    const uint16_t number = Little16(pd, 22);
    volume->partitionStart = Little32(pd, 188);
    if (!IsRegid(pd, 24, "+NSR02") && !IsRegid(pd, 24, "+NSR03")) {
        volume->problem = "its partition holds no UDF file system";
        return false;
    }
    for (const UdfPartitionMap &map : volume->maps)
        if (map.partitionNumber != number) {
            volume->problem = "it spans partitions beside its one partition";
            return false;
        }
    // fileSetMap indexes volume->maps, so it must be below the number of maps read.
    if (volume->fileSetMap >= volume->maps.size()) {
        volume->problem = "its file set lies in a partition it does not map";
        return false;
    }
    return true;
}

}  // namespace

bool ReadUdfTag(std::string_view block, uint32_t location, UdfTag *tag)
{
    if (block.size() < 16)
        return false;
    unsigned sum = 0;
    // The checksum is the sum of tag bytes 0 to 15 except byte 4, modulo 256, and must equal byte
    // 4.
    for (size_t i = 0; i < 16; ++i)
        sum += i == 4 ? 0 : static_cast<unsigned char>(block[i]);
    const uint16_t crcLength = Little16(block, 10);
    if ((sum & 0xff) != static_cast<unsigned char>(block[4]) || Little32(block, 12) != location ||
        size_t(16) + crcLength > block.size() || TagCrc(block, 16, crcLength) != Little16(block, 8))
        return false;
    tag->id = Little16(block, 0);
    return true;
}

UdfVolume ReadUdfVolume(uint64_t imageBytes, const ReadImageBytes &read)
{
    UdfVolume volume;
    // An unrecognised image comes back with recognised false and no problem text.
    volume.recognised = IsRecognised(read);
    if (!volume.recognised)
        return volume;
    std::string anchor;
    if (!ReadAnchor(imageBytes, read, &anchor)) {
        volume.problem = "it has no anchor at block 256, nor 256 blocks or one block before its end";
        return volume;
    }
    Descriptors found;
    // The main sequence is given at anchor bytes 16 (length) and 20 (block), the reserve at 24 and
    // 28. The reserve read adds to found, and Keep decides which copy stays.
    SequenceReader(imageBytes, read).Read(Little32(anchor, 20), Little32(anchor, 16), &found);
    if (found.logicalVolume.empty() || found.partition.empty())
        SequenceReader(imageBytes, read).Read(Little32(anchor, 28), Little32(anchor, 24), &found);
    if (found.logicalVolume.empty() || found.partition.empty()) {
        volume.problem = "its volume descriptors name no logical volume and partition";
        return volume;
    }
    // ReadPartition runs after the maps are read because it checks them; its result goes unused,
    // as any failure is already in volume.problem.
    if (ReadLogicalVolume(found.logicalVolume, &volume))
        ReadPartition(found.partition, &volume);
    return volume;
}

std::string UdfRevisionText(uint16_t revision)
{
    char text[8];
    // Each byte prints as two hex digits, so 0x0201 gives "2.01" and 0x0250 gives "2.50"; "ff.ff"
    // and its null fit in text.
    std::snprintf(text, sizeof text, "%x.%02x", (revision >> 8) & 0xff, revision & 0xff);
    return text;
}
