/*
 * Writes INSTALL.LST as one line per entry and checks it by reading the text back through
 * Kestrin's copy-list reader, which pulls its bytes from memory through a block callback.
 * CheckInstallList pairs the entries read back with those written, by position, and reports any
 * entry missing at either end, any pair whose source or destination differs, and any destination
 * whose folders Kestrin's folder step would not make from its drive root down.
 */
#include "install_list.h"

#include <algorithm>
#include <cstring>

#include "copy_list_reader.h"
#include "destination_path.h"

namespace {

// A read cursor over a borrowed string: the string must outlive the reader that pulls from it, as
// bytes does in ReadInstallList.
struct MemorySource {
    const std::string *bytes;
    size_t offset;
};

// Hands out at most size bytes from offset and advances it; offset only grows by what was copied,
// so it never passes the end. A 10-byte string read 4 at a time gives 4, 4, 2, then 0.
unsigned long ReadMemoryBlock(void *source, unsigned char *block, unsigned long size)
{
    MemorySource *memory = static_cast<MemorySource *>(source);
    const size_t n = std::min(static_cast<size_t>(size), memory->bytes->size() - memory->offset);
    std::memcpy(block, memory->bytes->data() + memory->offset, n);
    memory->offset += n;
    return static_cast<unsigned long>(n);
}

// Whether Kestrin's folder step enters the drive root of destination and
// makes every folder of its path there, none with an empty name.
bool MakesEveryFolder(const std::string &destination)
{
    const unsigned length = FindFolderPartLength(destination.c_str());
    // Shorter than three characters, the folder part cannot hold a drive, colon and backslash.
    if (length < 3)
        return false;
    std::string folderPart = destination.substr(0, length);
    char driveRoot[kDriveRootSize];
    char *chain = SplitDriveRoot(&folderPart[0], driveRoot);
    // The root split off must be exactly three characters and begin with the destination's own
    // first character, so the folders are made on the drive the file goes to.
    if (std::strlen(driveRoot) != 3 || driveRoot[0] != destination[0])
        return false;
    const std::string chainText = chain;
    // The rest must start at that root with a backslash, and a doubled backslash would mean a
    // folder with an empty name.
    return chainText.rfind('\\', 0) == 0 && chainText.find("\\\\") == std::string::npos;
}

}  // namespace

std::string WriteInstallList(const std::vector<InstallEntry> &entries)
{
    std::string list;
    for (const InstallEntry &entry : entries)
        list += entry.discPath + " " + entry.installPath + "\r\n";
    return list;
}

std::vector<ReadBackEntry> ReadInstallList(const std::string &bytes)
{
    MemorySource memory{&bytes, 0};
    CopyListReader list;
    StartCopyList(&list, ReadMemoryBlock, &memory);
    std::vector<ReadBackEntry> entries;
    char source[kCopyListFieldSize], destination[kCopyListFieldSize];
    while (!list.finished) {
        ReadCopyListEntry(&list, source, destination);
        // A read that yields neither field is dropped, so it neither counts as an entry nor shifts
        // the pairing done in CheckInstallList.
        if (source[0] != '\0' || destination[0] != '\0')
            entries.push_back({source, destination});
    }
    return entries;
}

std::vector<std::string> CheckInstallList(const std::string &list,
                                          const std::vector<InstallEntry> &entries)
{
    std::vector<std::string> problems;
    const std::vector<ReadBackEntry> read = ReadInstallList(list);
    // Runs to the longer of the two lists: with 3 entries written and 2 read back, the third gives
    // one "does not read" problem.
    for (size_t i = 0; i < std::max(read.size(), entries.size()); ++i) {
        if (i >= read.size()) {
            problems.push_back(entries[i].discPath + ": Kestrin does not read this entry");
            continue;
        }
        if (i >= entries.size()) {
            problems.push_back(read[i].source + ": Kestrin reads an entry that was not written");
            continue;
        }
        // The folder check runs only on an entry that read back exactly, so each position gives at
        // most one problem.
        if (read[i].source != entries[i].discPath || read[i].destination != entries[i].installPath)
            problems.push_back(entries[i].discPath + ": Kestrin reads [" + read[i].source + "] -> [" +
                               read[i].destination + "]");
        else if (!MakesEveryFolder(read[i].destination))
            problems.push_back(entries[i].discPath + ": Kestrin does not make the folders of " +
                               read[i].destination);
    }
    return problems;
}
