#include "visible_text.h"

#include <cstdio>

std::string MakeVisible(const std::string &bytes)
{
    std::string visible;
    for (unsigned char c : bytes) {
        switch (c) {
        case '\t': visible += "<TAB>"; break;
        case '\n': visible += "<LF>"; break;
        case '\r': visible += "<CR>"; break;
        case '\0': visible += "<NUL>"; break;
        case 0x1A: visible += "<CTRL-Z>"; break;
        case '<': visible += "<<"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char code[8];
                std::snprintf(code, sizeof code, "<0x%02X>", c);
                visible += code;
            } else {
                visible += static_cast<char>(c);
            }
        }
    }
    return visible;
}

std::string BytesToLatin1Utf8(const std::string &bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}
