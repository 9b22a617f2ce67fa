#pragma once

// A copy list on disk, read for the preview: only what can be read as a
// list is opened, and no more than kListSizeLimit bytes are read from it.

#include <cstdio>
#include <string>

// Larger than any real list by far; a pipe or growing file that goes on
// past it is taken as one that never ends.
const unsigned long long kListSizeLimit = 256ull << 20;

struct ListFile {
    std::FILE *file = nullptr;
    unsigned long long bytesRead = 0;
    unsigned long long sizeLimit = kListSizeLimit;
    std::string error;  // why the list cannot be read, once it cannot
    ~ListFile();
};

// Opens path: a file or a pipe. A folder, a device or a socket is refused
// with its reason in list.error.
bool OpenListFile(const std::string &path, ListFile &list);

// Kestrin's block-reader interface over a ListFile: 0 at the end, on a read
// error and past list.sizeLimit, the last two with list.error set.
unsigned long ReadListFile(void *listFile, unsigned char *block, unsigned long size);
