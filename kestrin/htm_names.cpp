#include "htm_names.h"

unsigned char FoldAsciiLetter(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c;
}

bool HasHtmExtension(const char *name)
{
    const char *dot = 0;
    for (const char *p = name; *p != '\0'; ++p)
        if (*p == '.')
            dot = p;
    if (dot == 0)
        return false;

    const char *extension = ".HTM";
    for (unsigned i = 0;; ++i) {
        unsigned char c = FoldAsciiLetter(static_cast<unsigned char>(dot[i]));
        if (c != static_cast<unsigned char>(extension[i]))
            return false;
        if (c == '\0')
            return true;
    }
}

bool ComposeWalkPath(char *path, const char *first, const char *second, const char *third)
{
    const char *parts[3] = {first, second, third};
    unsigned length = 0;
    for (const char *part : parts)
        for (const char *p = part; *p != '\0'; ++p) {
            if (length == kWalkPathSize - 1) {
                path[0] = '\0';
                return false;
            }
            path[length++] = *p;
        }
    path[length] = '\0';
    return true;
}
