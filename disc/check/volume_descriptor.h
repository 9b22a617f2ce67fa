#pragma once

// The primary volume descriptor at block 16 of an ISO 9660 image: enough
// of it to tell an image from another file and a whole image from one cut
// short, before libisofs reads it. Pure logic.

#include <cstddef>
#include <cstdint>

const size_t kDescriptorOffset = 16 * 2048;
const size_t kDescriptorSize = 2048;

// Whether block (kDescriptorSize bytes) is a primary volume descriptor; if
// so, *bytes is the size its volume space records.
bool ReadPrimaryDescriptor(const unsigned char *block, uint64_t *bytes);
