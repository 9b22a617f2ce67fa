// Any set of staged names in one folder, files and folders, with or without
// reserved names: every disc name is a valid level-1 name, none repeats, and
// none is a reserved one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "disc_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Names are separated by NUL bytes; the first byte of each says whether
    // it is a folder (odd) and whether it is reserved (bit 1) instead.
    std::vector<DiscNameRequest> entries;
    std::vector<std::string> reserved;
    std::string name;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != 0) {
            name += static_cast<char>(data[i]);
            continue;
        }
        if (!name.empty()) {
            const unsigned char flags = static_cast<unsigned char>(name[0]);
            name.erase(0, 1);
            if (flags & 2)
                reserved.push_back(DeriveDiscName(name, false));
            else
                entries.push_back({name, (flags & 1) != 0});
        }
        name.clear();
    }
    const std::vector<std::string> names = MapDiscNames(entries, reserved);
    if (names.size() != entries.size())
        std::abort();
    std::set<std::string> seen(reserved.begin(), reserved.end());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!IsValidDiscName(names[i], entries[i].folder))
            std::abort();
        if (!seen.insert(names[i]).second)
            std::abort();
    }
    return 0;
}
