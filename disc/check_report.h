#pragma once

// The reports of a disc check, as text for people and as one JSON object
// for scripts; list entries through the preview's own renderers.

#include <iosfwd>
#include <string>
#include <vector>

#include "disc_check.h"

struct CheckedImage {
    std::string path;
    bool joliet = false;
    const NameTree *disc = nullptr;
};

void WriteCheckText(std::ostream &out, const CheckedImage &image, const DiscCheck &check, int codePage);
void WriteCheckJson(std::ostream &out, const CheckedImage &image, const DiscCheck &check, int codePage);

// Each machine node's path as Windows writes it, "C:\ORVALON\A.HTM", a
// folder's with a "\" at its end; UTF-8.
std::vector<std::string> MachinePaths(const NameTree &machine, int codePage);
