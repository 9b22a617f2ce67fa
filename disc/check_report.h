#pragma once

// The reports of a disc check, as text for people and as one JSON object
// for scripts; list entries through the preview's own renderers.

#include <iosfwd>
#include <string>

#include "disc_check.h"

struct CheckedImage {
    std::string path;
    bool joliet = false;
    const NameTree *disc = nullptr;
};

void WriteCheckText(std::ostream &out, const CheckedImage &image, const DiscCheck &check, int codePage);
void WriteCheckJson(std::ostream &out, const CheckedImage &image, const DiscCheck &check, int codePage);

// A machine path as Windows writes it: "C:\ORVALON\A.HTM"; UTF-8.
std::string MachinePath(const NameTree &machine, size_t node, int codePage);
