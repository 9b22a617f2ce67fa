/*
 * Converts names between UTF-8 and Windows-1252 alone: IsCodePageSupported accepts no other page,
 * and the calls taking an unnamed code page always read 1252. ConvertToCodePage decodes with
 * DecodeUtf8 and maps each character to a byte through ByteIn1252; CodePageToUtf8 goes back
 * through the same table, and UpperCaseInCodePage folds case by fixed byte ranges.
 */
#include "code_page.h"

#include <cstdint>
#include <cstdio>

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 where the byte is undefined. The other
// bytes are the Unicode characters of the same number.
const uint16_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Bytes below 0x80 and from 0xA0 to 0xFF are the code point itself; U+20AC, for one, is found at
// table index 0 and gives 0x80, and a character in neither gives -1.
int ByteIn1252(uint32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (k1252High[i] != 0 && k1252High[i] == codePoint)
            return 0x80 + i;
    return -1;
}

// Decodes the UTF-8 character at text[*at], moving *at past it; false for
// bytes that are not a well-formed, shortest-form character.
bool DecodeUtf8(const std::string &text, size_t *at, uint32_t *codePoint)
{
    const unsigned char first = static_cast<unsigned char>(text[*at]);
    int length;
    uint32_t value;
    if (first < 0x80) {
        length = 1, value = first;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2, value = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, value = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, value = first & 0x07;
    } else {
        return false;
    }
    // A character cut off by the end of the text is refused before any of its bytes are read.
    if (*at + length > text.size())
        return false;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[*at + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (next & 0x3F);
    }
    // The least value each length may carry: E0 80 80 would decode to 0, below 0x800, and is
    // refused as overlong.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    *at += length;
    *codePoint = value;
    return true;
}

}  // namespace

bool IsCodePageSupported(int codePage)
{
    return codePage == 1252;
}

bool ConvertToCodePage(const std::string &utf8, int codePage, std::string *converted,
                       std::string *problem)
{
    converted->clear();
    if (!IsCodePageSupported(codePage)) {
        *problem = "code page " + std::to_string(codePage) + " is not one the kit can write";
        return false;
    }
    // Stops at the first bad character; converted then holds only the bytes before it.
    for (size_t at = 0; at < utf8.size();) {
        uint32_t codePoint;
        if (!DecodeUtf8(utf8, &at, &codePoint)) {
            *problem = "not valid UTF-8";
            return false;
        }
        const int byte = ByteIn1252(codePoint);
        if (byte < 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(codePoint));
            *problem = std::string("the character ") + hex + " has no byte in code page " +
                       std::to_string(codePage);
            return false;
        }
        converted->push_back(static_cast<char>(byte));
    }
    return true;
}

// Bytes are always read as Windows-1252; an undefined one in 0x80 to 0x9F becomes U+FFFD.
std::string CodePageToUtf8(const std::string &bytes, int)
{
    std::string utf8;
    for (unsigned char byte : bytes) {
        uint32_t c = byte;
        if (byte >= 0x80 && byte < 0xA0)
            c = k1252High[byte - 0x80] ? k1252High[byte - 0x80] : 0xFFFD;
        // No character here is above U+FFFF, so one to three bytes suffice: 0xE9 becomes C3 A9,
        // and U+20AC becomes E2 82 AC.
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// ASCII letters and 0xE0 to 0xFE, 0xF7 aside, move down by 0x20; the four letters whose capitals
// lie in 0x80 to 0x9F are paired by hand below.
unsigned char UpperCaseInCodePage(unsigned char byte, int)
{
    if (byte >= 'a' && byte <= 'z')
        return byte - 0x20;
    if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7)
        return byte - 0x20;
    switch (byte) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return byte;
    }
}
