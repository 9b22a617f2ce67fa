#pragma once

// Writing the disc image with libisofs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disc_plan.h"
#include "staging_walk.h"

struct ImageSources {
    std::string staging;   // the staging folder the plan was made from
    std::string programs;  // the folder that holds Kestrin.exe, Tandel.exe and Home.exe
};

// Told now and then while the image is written: files and bytes so far.
using ImageProgress = std::function<void(uint64_t bytesWritten, uint64_t bytesTotal)>;

// Writes the planned disc to the file open at fd, reading each staged file
// and program as it goes; a file that is not as listed fails the write.
// Returns the problems, none on success: then fd holds the whole image.
// Naming the file is the caller's part; imageName is what messages call it.
std::vector<std::string> WriteDiscImage(const DiscPlan &plan, const ImageSources &sources, int fd,
                                        const std::string &imageName, const ImageProgress &progress,
                                        const ReadingSeam &seam = {});
