#pragma once

// Writes what a simulated install leaves as real files below a folder: a
// folder for each drive letter ("DIR/C/ORVALON/..."), names in UTF-8, each
// file with the bytes of the disc file copied there.

#include <string>
#include <vector>

#include "image_reader.h"
#include "name_tree.h"

// Why dir cannot take an install tree: it must be missing or empty, so that
// nothing there is mistaken for the install. Empty when it can.
std::string InstallTreeFolderProblem(const std::string &dir);

// Why an install of bytes may not be written under a limit of limit bytes;
// empty when it may.
std::string InstallLimitProblem(uint64_t bytes, uint64_t limit);

// Empty on success, else the one problem that stopped it. Each file or
// folder not written as the install leaves it (host_names.h) adds a line
// to *notes.
std::string WriteInstallTree(const std::string &dir, const NameTree &machine, const DiscImage &image,
                             int codePage, std::vector<std::string> *notes);

// Writes the disc's own files and folders below dir, a new or empty
// folder, as Windows shows them: the names the image reader gives (Joliet
// or ISO 9660, never Rock Ridge), so no link and no name from elsewhere.
// Empty on success, else the one problem that stopped it; each file or
// folder not written as on the disc adds a line to *notes.
std::string WriteDiscTree(const std::string &dir, const DiscImage &image, std::vector<std::string> *notes);
