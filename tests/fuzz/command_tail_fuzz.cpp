// Any byte string as a command line: the tail lies within the line, never past
// its NUL, and never starts with a blank or a TAB.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "command_tail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exactly the line and its NUL, so that AddressSanitizer sees any read
    // past the terminator.
    char *line = static_cast<char *>(std::malloc(size + 1));
    std::memcpy(line, data, size);
    line[size] = '\0';
    const char *end = line + std::strlen(line);

    const char *tail = FindCommandTail(line);
    if (tail < line || tail > end || *tail == ' ' || *tail == '\t')
        std::abort();

    std::free(line);
    return 0;
}
