#pragma once

// Listing one folder: the only part of the preview that differs per platform.

#include <string>
#include <vector>

#include "walk_preview.h"

// The entries of folder, without "." and "..", in no particular order;
// false when the folder cannot be listed.
bool ListFolder(const std::string &folder, std::vector<FolderEntry> &entries);

// The separator the platform's paths use.
extern const char kPathSeparator;
