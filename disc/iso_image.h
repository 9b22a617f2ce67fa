#pragma once

// Writing the disc image with libisofs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disc_plan.h"

struct ImageSources {
    std::string staging;   // the staging folder the plan was made from
    std::string programs;  // the folder that holds Kestrin.exe, Tandel.exe and Home.exe
};

// Told now and then while the image is written: files and bytes so far.
using ImageProgress = std::function<void(uint64_t bytesWritten, uint64_t bytesTotal)>;

// Writes the planned disc to image through a temporary file beside it,
// renamed at the end; on failure nothing is left at either name. Returns the
// problems, none on success.
std::vector<std::string> WriteDiscImage(const DiscPlan &plan, const ImageSources &sources,
                                        const std::string &image, const ImageProgress &progress);
