// Listing a folder of a staging tree on Linux.

#include <filesystem>
#include <system_error>

#include "folder_listing.h"

const char kPathSeparator = '/';

bool ListFolder(const std::string &folder, std::vector<FolderEntry> &entries)
{
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return false;
    // Incremented with an error code: a folder that fails half way is one
    // that cannot be listed, not an exception.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        FolderEntry entry;
        entry.name = it->path().filename().string();
        entry.isLink = it->is_symlink(error);
        entry.isFolder = it->is_directory(error);  // follows a link, as Windows lists one
        entries.push_back(std::move(entry));
    }
    return !error;
}
