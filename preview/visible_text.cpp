#include "visible_text.h"

#include <cstdio>

namespace {

// The visible form, its quotes and backslashes escaped when it is to stand
// in a JSON string (it holds no other byte that JSON escapes).
void AppendVisibleForm(std::string &visible, const std::string &bytes, bool inJson)
{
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
                if (inJson && (c == '"' || c == '\\'))
                    visible += '\\';
                visible += static_cast<char>(c);
            }
        }
    }
}

}  // namespace

void AppendVisible(std::string &visible, const std::string &bytes)
{
    AppendVisibleForm(visible, bytes, false);
}

std::string MakeVisible(const std::string &bytes)
{
    std::string visible;
    AppendVisible(visible, bytes);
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

namespace {

// A JSON string of Latin-1 bytes, escaped as nlohmann::json escapes.
void AppendJsonString(std::string &json, const std::string &bytes)
{
    json += '"';
    for (unsigned char c : bytes) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\b': json += "\\b"; break;
        case '\f': json += "\\f"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (c < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", c);
                json += code;
            } else if (c < 0x80) {
                json += static_cast<char>(c);
            } else {
                json += static_cast<char>(0xC0 | (c >> 6));
                json += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    json += '"';
}

}  // namespace

void AppendJsonTextForms(std::string &json, const std::string &bytes)
{
    json += "{\"visible\":\"";
    AppendVisibleForm(json, bytes, true);
    json += "\",\"latin1\":";
    AppendJsonString(json, bytes);
    json += '}';
}
