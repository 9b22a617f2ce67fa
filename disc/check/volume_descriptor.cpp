/*
 * Tells an ISO 9660 primary volume descriptor by its type byte 1, "CD001" and version 1, and gives
 * its volume size as block count times block size.
 */
#include "volume_descriptor.h"

#include <cstring>

bool ReadPrimaryDescriptor(const unsigned char *block, uint64_t *bytes)
{
    if (block[0] != 1 || std::memcmp(block + 1, "CD001", 5) != 0 || block[6] != 1)
        return false;
    // Both-byte-order numbers: the little-endian half first.
    const uint32_t blocks = block[80] | block[81] << 8 | block[82] << 16 | uint32_t(block[83]) << 24;
    const uint32_t blockSize = block[128] | block[129] << 8;
    *bytes = uint64_t(blocks) * blockSize;
    return true;
}
