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
    for (const auto &item : it) {
        FolderEntry entry;
        entry.name = item.path().filename().string();
        entry.isLink = item.is_symlink(error);
        entry.isFolder = item.is_directory(error);  // follows a link, as Windows lists one
        entries.push_back(entry);
    }
    return true;
}
