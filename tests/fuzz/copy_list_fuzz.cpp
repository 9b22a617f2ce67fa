// Any bytes as a copy list, handed out in blocks of any size: the reader
// comes to an end, never writes past a field (each field is exactly its
// buffer's size, so AddressSanitizer sees a write past it), and no field
// holds more than 259 characters. The folder split of every destination
// stays within its buffers and yields only non-empty names without a
// backslash.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "copy_list_reader.h"
#include "destination_path.h"

namespace {

struct FuzzList {
    const uint8_t *data;
    size_t size;
    size_t chunk;
};

unsigned long ReadFuzzBlock(void *source, unsigned char *block, unsigned long size)
{
    FuzzList *list = static_cast<FuzzList *>(source);
    size_t n = std::min({list->size, list->chunk, static_cast<size_t>(size)});
    std::memcpy(block, list->data, n);
    list->data += n;
    list->size -= n;
    return static_cast<unsigned long>(n);
}

void CheckFolderSplit(const char *destination)
{
    unsigned length = FindFolderPartLength(destination);
    if (length == 0)
        return;
    if (length > std::strlen(destination) || destination[length - 1] != '\\')
        std::abort();

    // The folder step's own split, as Kestrin makes it.
    char *folderPart = static_cast<char *>(std::malloc(kCopyListFieldSize));
    char *driveRoot = static_cast<char *>(std::malloc(kDriveRootSize));
    char *chain = SplitFolderPart(destination, length, folderPart, driveRoot);
    if (chain < folderPart || chain > folderPart + length)
        std::abort();
    while (char *name = CutChainPiece(&chain))
        if (name[0] == '\0' || std::strchr(name, '\\'))
            std::abort();
    std::free(driveRoot);
    std::free(folderPart);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzList bytes{data + 1, size - 1, static_cast<size_t>(data[0]) % 64 + 1};
    CopyListReader list;
    StartCopyList(&list, ReadFuzzBlock, &bytes);

    char *source = static_cast<char *>(std::malloc(kCopyListFieldSize));
    char *destination = static_cast<char *>(std::malloc(kCopyListFieldSize));
    for (size_t entries = 0; !IsCopyListFinished(&list); ++entries) {
        if (entries > size)
            std::abort();  // every entry consumes a byte or ends the list
        ReadCopyListEntry(&list, source, destination);
        if (std::strlen(source) > kCopyListFieldLength ||
            std::strlen(destination) > kCopyListFieldLength)
            std::abort();
        CheckFolderSplit(destination);
    }
    std::free(destination);
    std::free(source);
    return 0;
}
