// Any bytes as a name: the extension test agrees with a plain reading of
// the rule, and path composition either fits in its buffer and is the three
// parts joined, or does not fit and leaves the buffer empty.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "htm_names.h"

namespace {

bool IsHtmByTheRule(const std::string &name)
{
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot != 4)
        return false;
    for (size_t i = 1; i < 4; ++i) {
        unsigned char c = static_cast<unsigned char>(name[dot + i]);
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 0x20);
        if (c != static_cast<unsigned char>("HTM"[i - 1]))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    std::string name = bytes.substr(0, bytes.find('\0'));
    if (HasHtmExtension(name.c_str()) != IsHtmByTheRule(name))
        std::abort();

    // Three parts at cut points that the input chooses, each long enough to
    // overflow the buffer alone.
    size_t cut1 = size > 0 ? data[0] * 4u % (size + 1) : 0;
    size_t cut2 = size > 1 ? cut1 + data[1] * 4u % (size - cut1 + 1) : cut1;
    std::string parts[3] = {name.substr(0, cut1), name.substr(std::min(cut1, name.size()), cut2 - cut1),
                            name.substr(std::min(cut2, name.size()))};
    char *path = static_cast<char *>(std::malloc(kWalkPathSize));
    std::string joined = parts[0] + parts[1] + parts[2];
    bool fits = ComposeWalkPath(path, parts[0].c_str(), parts[1].c_str(), parts[2].c_str());
    if (fits != (joined.size() < kWalkPathSize) || (fits ? joined != path : path[0] != '\0'))
        std::abort();
    std::free(path);
    return 0;
}
