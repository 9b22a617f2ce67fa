// Reads a copy list with Kestrin's reader and nothing else: every entry,
// in blocks from the file, as the install job does. The preview's benchmark
// measures the preview against this loop.

#include <cstdio>

#include "copy_list_reader.h"

static unsigned long ReadBlock(void *file, unsigned char *block, unsigned long size)
{
    return static_cast<unsigned long>(std::fread(block, 1, size, static_cast<std::FILE *>(file)));
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    std::FILE *file = std::fopen(argv[1], "rb");
    if (!file)
        return 2;
    CopyListReader list;
    StartCopyList(&list, ReadBlock, file);
    unsigned long entries = 0, bytes = 0;
    while (!IsCopyListFinished(&list)) {
        char source[kCopyListFieldSize], destination[kCopyListFieldSize];
        ReadCopyListEntry(&list, source, destination);
        ++entries;
        bytes += static_cast<unsigned char>(source[0]) + static_cast<unsigned char>(destination[0]);
    }
    std::fclose(file);
    std::printf("%lu entries (%lu)\n", entries, bytes);
    return 0;
}
