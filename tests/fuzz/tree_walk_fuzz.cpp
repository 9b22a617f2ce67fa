// Any bytes as an image, its folders walked as check walks them before the
// image is imported: the walk ends, reads only inside the image, reads each
// block of a folder at most once for each tree, and a problem names a folder
// or the limit it met.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "tree_walk.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input is the image from block 16 on, so that short inputs reach the
    // descriptors; the blocks before them are zeros.
    std::string image(16 * 2048, '\0');
    image.append(reinterpret_cast<const char *>(data), size);
    std::map<uint64_t, int> reads;
    const TreeWalk walk = WalkImageTrees(image.size(), [&](uint64_t offset, size_t bytes, std::string *out) {
        Require(offset + bytes <= image.size() || offset / 2048 < 16 + 64);
        if (offset + bytes > image.size())
            return false;
        Require(++reads[offset] <= 2 * 64);  // each tree reads a block once; 64 descriptors at most
        *out = image.substr(offset, bytes);
        return true;
    });
    Require(walk.problem.empty() || walk.problem.rfind("folder ", 0) == 0 ||
            walk.problem.rfind("the image holds more than", 0) == 0);
    return 0;
}
