#pragma once

// Reading the staging folder from the file system.

#include <string>
#include <vector>

#include "disc_plan.h"

struct StagingWalk {
    std::vector<StagedItem> items;      // depth first, each folder's entries in byte order
    std::vector<std::string> problems;  // what cannot be read or staged, each naming the path
};

StagingWalk WalkStaging(const std::string &staging);
