#include "code_page.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <iconv.h>
#include <locale.h>
#include <map>

#include "htm_names.h"
#include "visible_text.h"

namespace {

// The Windows ANSI code pages of one byte a character. The double-byte ones
// (932, 936, 949, 950) are left out: Kestrin reads names byte by byte, and
// their second bytes include 0x5C, which it would take for a backslash.
const int kSingleByteCodePages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

// A code page's character for each byte, 0 where it leaves the byte
// undefined (byte 0 itself names no file).
using ByteTable = std::array<uint32_t, 256>;

// Read once from the C library's converter, which knows every one of them.
const ByteTable *TableOf(int codePage)
{
    static std::map<int, ByteTable> tables;
    const auto found = tables.find(codePage);
    if (found != tables.end())
        return &found->second;
    bool known = false;
    for (int page : kSingleByteCodePages)
        known |= page == codePage;
    if (!known)
        return nullptr;

    const std::string name = "CP" + std::to_string(codePage);
    iconv_t converter = iconv_open("UTF-32LE", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    ByteTable table{};
    for (int byte = 1; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[8] = {};
        char *inAt = &in, *outAt = reinterpret_cast<char *>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // 1255 and 1258 hold a letter back in case a combining mark follows:
        // the flush lets it out.
        if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1) &&
            iconv(converter, nullptr, nullptr, &outAt, &outLeft) != static_cast<size_t>(-1) &&
            sizeof out - outLeft == 4)
            table[byte] = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
    }
    iconv_close(converter);
    return &tables.emplace(codePage, table).first->second;
}

int ByteOf(const ByteTable &table, uint32_t codePoint)
{
    if (codePoint == 0)
        return -1;
    for (int byte = 1; byte < 256; ++byte)
        if (table[byte] == codePoint)
            return byte;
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
    if (*at + length > text.size())
        return false;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[*at + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (next & 0x3F);
    }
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
    return TableOf(codePage) != nullptr;
}

bool ConvertToCodePage(const std::string &utf8, int codePage, std::string *converted,
                       std::string *problem)
{
    converted->clear();
    const ByteTable *table = TableOf(codePage);
    if (!table) {
        *problem = "code page " + std::to_string(codePage) + " is not one the kit can write";
        return false;
    }
    for (size_t at = 0; at < utf8.size();) {
        uint32_t codePoint;
        if (!DecodeUtf8(utf8, &at, &codePoint)) {
            *problem = "not valid UTF-8";
            return false;
        }
        const int byte = ByteOf(*table, codePoint);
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

std::string CodePageToUtf8(const std::string &bytes, int codePage)
{
    const ByteTable *table = TableOf(codePage);
    std::string utf8;
    utf8.reserve(bytes.size());
    for (unsigned char byte : bytes) {
        // ASCII is the same in UTF-8, and most names are ASCII alone.
        if (byte < 0x80)
            utf8 += static_cast<char>(byte);
        else
            AppendUtf8(utf8, table && (*table)[byte] ? (*table)[byte] : 0xFFFD);
    }
    return utf8;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    const auto unit = [&](size_t at) {
        const char32_t first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? first << 8 | second : second << 8 | first;
    };
    std::string utf8;
    utf8.reserve(bytes.size());
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        char32_t c = unit(at);
        if (c >= 0xD800 && c < 0xDC00 && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 && unit(at + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
            at += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(utf8, c);
    }
    return utf8;
}

unsigned char UpperCaseInCodePage(unsigned char byte, int codePage)
{
    const ByteTable *table = TableOf(codePage);
    if (!table || !(*table)[byte])
        return byte;
    // Case follows Unicode, whatever the locale this runs in.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (!unicode)
        return FoldAsciiLetter(byte);
    const uint32_t upper = static_cast<uint32_t>(towupper_l(static_cast<wint_t>((*table)[byte]), unicode));
    const int upperByte = ByteOf(*table, upper);
    return upperByte < 0 ? byte : static_cast<unsigned char>(upperByte);
}
