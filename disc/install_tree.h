#pragma once

// Writes what a simulated install leaves as real files below a folder: a
// folder for each drive letter ("DIR/C/ORVALON/..."), names in UTF-8, each
// file with the bytes of the disc file copied there.

#include <string>

#include "image_reader.h"
#include "name_tree.h"

// Empty on success, else the one problem that stopped it. DIR must be
// missing or empty, so that nothing there is mistaken for the install.
std::string WriteInstallTree(const std::string &dir, const NameTree &machine, const DiscImage &image,
                             int codePage);
