#pragma once

// Reading the staging folder from the file system: the walk that lists it,
// and the reader that later takes each listed file's bytes for the image.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disc_plan.h"

struct StagingWalk {
    std::vector<StagedItem> items;      // depth first, each folder's entries in byte order
    std::vector<std::string> problems;  // what cannot be read or staged, each naming the path
};

StagingWalk WalkStaging(const std::string &staging);

// A file from outside the staging folder (a program of the kit), listed
// with its links resolved, as the reader below needs it.
struct ListedFile {
    std::string path;  // links resolved
    uint64_t size = 0;
    int64_t modified = 0;
};

// The file at path, or false with why.
bool ListFile(const std::string &path, ListedFile *listed, std::string *why);

// Where a test changes a staged file between its listing and its reading,
// or while it is read, so that those races come out the same every run.
// Each is given the file's path; empty ones do nothing.
struct ReadingSeam {
    std::function<void(const std::string &path)> beforeOpen;
    std::function<void(const std::string &path)> afterRead;  // after each read of its bytes
};

// One listed file read for the image. It must still be the regular file
// that was listed, of the listed size and modification time, from its
// first byte to its last: a file cut short, grown, rewritten or swapped
// for a link or a special file is a problem that names the path. Opening
// never blocks, whatever was swapped in.
class StagedFileReader {
public:
    StagedFileReader(std::string path, uint64_t size, int64_t modified, const ReadingSeam &seam);
    ~StagedFileReader();
    StagedFileReader(const StagedFileReader &) = delete;
    StagedFileReader &operator=(const StagedFileReader &) = delete;

    bool Open();
    // Up to count bytes, fewer only at the listed end; 0 there; -1 on a problem.
    long Read(void *buffer, size_t count);
    bool Close();  // false when the file changed while it was read
    const std::string &problem() const { return problem_; }

private:
    bool Fail(const std::string &why);

    std::string path_;
    uint64_t size_;
    int64_t modified_;
    const ReadingSeam &seam_;
    int fd_ = -1;
    uint64_t done_ = 0;
    std::string problem_;
};
