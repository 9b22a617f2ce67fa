#include "visible_text.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";
const char kLowerHexDigits[] = "0123456789abcdef";  // as nlohmann::json writes \u escapes

// Whether a byte stands for itself in the visible form: printable ASCII but "<".
bool IsPlainVisible(unsigned char c)
{
    return c >= 0x20 && c < 0x7F && c != '<';
}

// The visible form of one byte that does not stand for itself.
void AppendVisibleCode(std::string &visible, unsigned char c)
{
    switch (c) {
    case '\t': visible += "<TAB>"; break;
    case '\n': visible += "<LF>"; break;
    case '\r': visible += "<CR>"; break;
    case '\0': visible += "<NUL>"; break;
    case 0x1A: visible += "<CTRL-Z>"; break;
    case '<': visible += "<<"; break;
    default: {
        const char code[] = {'<', '0', 'x', kHexDigits[c >> 4], kHexDigits[c & 0xF], '>'};
        visible.append(code, sizeof code);
    }
    }
}

// The visible form, its quotes and backslashes escaped when it is to stand
// in a JSON string (it holds no other byte that JSON escapes). Runs of plain
// bytes are appended whole: the JSON report's speed rests on it.
void AppendVisibleForm(std::string &visible, const std::string &bytes, bool inJson)
{
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    while (p != end) {
        const char *run = p;
        while (p != end && IsPlainVisible(static_cast<unsigned char>(*p)) &&
               !(inJson && (*p == '"' || *p == '\\')))
            ++p;
        visible.append(run, static_cast<size_t>(p - run));
        if (p == end)
            break;
        const unsigned char c = static_cast<unsigned char>(*p++);
        if (IsPlainVisible(c)) {  // a quote or backslash inside JSON
            visible += '\\';
            visible += static_cast<char>(c);
        } else {
            AppendVisibleCode(visible, c);
        }
    }
}

// Whether a byte goes into a JSON string as it is.
bool IsPlainJson(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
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

void AppendUtf8(std::string &text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string BytesToLatin1Utf8(const std::string &bytes)
{
    std::string text;
    for (unsigned char c : bytes)
        AppendUtf8(text, c);
    return text;
}

void AppendJsonString(std::string &json, const std::string &bytes)
{
    json += '"';
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    while (p != end) {
        const char *run = p;
        while (p != end && IsPlainJson(static_cast<unsigned char>(*p)))
            ++p;
        json.append(run, static_cast<size_t>(p - run));
        if (p == end)
            break;
        const unsigned char c = static_cast<unsigned char>(*p++);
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
                const char code[] = {'\\', 'u', '0', '0', kLowerHexDigits[c >> 4],
                                     kLowerHexDigits[c & 0xF]};
                json.append(code, sizeof code);
            } else {
                AppendUtf8(json, c);
            }
        }
    }
    json += '"';
}

void AppendJsonVisible(std::string &json, const std::string &bytes)
{
    json += '"';
    AppendVisibleForm(json, bytes, true);
    json += '"';
}

void AppendJsonTextForms(std::string &json, const std::string &bytes)
{
    json += "{\"visible\":";
    AppendJsonVisible(json, bytes);
    json += ",\"latin1\":";
    AppendJsonString(json, bytes);
    json += '}';
}
