#pragma once

// The UDF volume on an image, as far as Windows looks before it mounts it:
// the recognition sequence, an anchor, the volume descriptors, the
// partition and its maps, and where the file set lies. Pure logic over a
// block reader; each block is read once, and at most kMostUdfDescriptors.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "disc_tree.h"

// The revisions Windows 7 and later read.
const uint16_t kOldestUdfRevision = 0x0102;
const uint16_t kNewestUdfRevision = 0x0260;
const int kMostUdfDescriptors = 256;

// A descriptor's tag: what it is.
struct UdfTag {
    uint16_t id;
};

// Whether block holds a sound tag (its checksum, and its CRC over as many
// bytes as the block holds) with the location given; its id in *tag.
bool ReadUdfTag(std::string_view block, uint32_t location, UdfTag *tag);

enum class UdfMapKind { Physical, Virtual, Sparable, Metadata };

struct UdfPartitionMap {
    UdfMapKind kind = UdfMapKind::Physical;
    uint16_t partitionNumber = 0;
    uint32_t metadataFile = 0;  // Metadata: the metadata file's entry, and its mirror's
    uint32_t mirrorFile = 0;
    uint16_t packetBlocks = 0;  // Sparable: blocks per packet, and where the tables lie
    std::vector<uint32_t> sparingTables;
};

struct UdfVolume {
    // Whether the image holds a UDF recognition sequence at all.
    bool recognised = false;
    // Why Windows would not mount the volume; empty when it would.
    std::string problem;
    uint16_t revision = 0;
    std::vector<UdfPartitionMap> maps;
    uint32_t partitionStart = 0;   // in blocks from the image's start
    // The file set descriptor: a block in the partition that map fileSetMap gives.
    uint32_t fileSetBlock = 0;
    uint16_t fileSetMap = 0;
};

UdfVolume ReadUdfVolume(uint64_t imageBytes, const ReadImageBytes &read);

// "2.60" for 0x0260.
std::string UdfRevisionText(uint16_t revision);
