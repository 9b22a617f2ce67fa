#include "list_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "copy_list_reader.h"

namespace fs = std::filesystem;

ListFile::~ListFile()
{
    if (file)
        std::fclose(file);
}

bool OpenListFile(const std::string &path, ListFile &list)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) {
        list.error = error.message();
        return false;
    }
    switch (status.type()) {
    case fs::file_type::regular:
    case fs::file_type::fifo:
        break;
    case fs::file_type::directory:
        list.error = "is a folder, not a copy list";
        return false;
    case fs::file_type::character:
    case fs::file_type::block:
        list.error = "is a device, not a copy list";
        return false;
    default:
        list.error = "is not a file";
        return false;
    }
    errno = 0;
    list.file = std::fopen(path.c_str(), "rb");
    if (!list.file) {
        list.error = errno ? std::strerror(errno) : "cannot be opened";
        return false;
    }
    return true;
}

unsigned long ReadListFile(void *listFile, unsigned char *block, unsigned long size)
{
    ListFile *list = static_cast<ListFile *>(listFile);
    if (!list->error.empty())
        return 0;
    // The reader asks for one block at a time. Read into a block of a size
    // the compiler knows, so that a larger request is caught at run time
    // (the fortified read ends the program) rather than overrunning.
    unsigned char chunk[kCopyListBlockSize];
    errno = 0;
    const size_t count = std::fread(chunk, 1, size, list->file);
    std::memcpy(block, chunk, count);
    if (count == 0 && std::ferror(list->file)) {
        list->error = std::string("read error: ") + (errno ? std::strerror(errno) : "unknown");
        return 0;
    }
    list->bytesRead += count;
    if (list->bytesRead > list->sizeLimit) {
        list->error = "goes on past " + std::to_string(list->sizeLimit) +
                      " bytes, the most the preview reads of a list";
        return 0;
    }
    return static_cast<unsigned long>(count);
}
