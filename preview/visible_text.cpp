#include "visible_text.h"

#include <cstring>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";
const char kLowerHexDigits[] = "0123456789abcdef";  // as nlohmann::json writes \u escapes

// What a byte becomes in the visible form: itself, itself with a backslash
// before it inside JSON, or a code such as <LF> or "<<".
enum ByteKind : unsigned char { kItself, kJsonEscaped, kCoded };

struct ByteKinds {
    ByteKind of[256];
    constexpr ByteKinds() : of()
    {
        for (int c = 0; c < 256; ++c)
            of[c] = c < 0x20 || c >= 0x7F || c == '<' ? kCoded
                    : c == '"' || c == '\\'          ? kJsonEscaped
                                                      : kItself;
    }
};

constexpr ByteKinds kByteKinds;

// The visible form of one byte that does not stand for itself.
char *PutVisibleCode(char *at, unsigned char c)
{
    switch (c) {
    case '\t': return PutPlain(at, "<TAB>");
    case '\n': return PutPlain(at, "<LF>");
    case '\r': return PutPlain(at, "<CR>");
    case '\0': return PutPlain(at, "<NUL>");
    case 0x1A: return PutPlain(at, "<CTRL-Z>");
    case '<': return PutPlain(at, "<<");
    default: {
        const char code[] = {'<', '0', 'x', kHexDigits[c >> 4], kHexDigits[c & 0xF], '>'};
        return PutPlain(at, code, sizeof code);
    }
    }
}

// Whether any byte takes a code in the visible form. Most texts have none:
// a loop without branches, which the compiler turns into vector compares.
bool AnyCoded(const std::string &bytes)
{
    bool any = false;
    for (unsigned char c : bytes)
        any |= (c < 0x20) | (c >= 0x7F) | (c == '<');
    return any;
}

// The visible form, its quotes and backslashes escaped when it is to stand
// in a JSON string (it holds no other byte that JSON escapes). *coded tells
// whether any byte took a code: where none did, the visible and the Latin-1
// forms agree.
char *PutVisibleForm(char *at, const std::string &bytes, bool inJson, bool *coded)
{
    // Outside JSON, most texts are copied as they are. Inside, quotes and
    // backslashes (one in every few bytes of a path) leave no long runs to
    // copy, and the one loop below is the faster.
    if (!inJson && !AnyCoded(bytes)) {
        *coded = false;
        return PutPlain(at, bytes.data(), bytes.size());
    }
    bool anyCoded = false;
    for (unsigned char c : bytes) {
        switch (kByteKinds.of[c]) {
        case kItself:
            *at++ = static_cast<char>(c);
            break;
        case kJsonEscaped:
            if (inJson)
                *at++ = '\\';
            *at++ = static_cast<char>(c);
            break;
        case kCoded:
            anyCoded = true;
            at = PutVisibleCode(at, c);
            break;
        }
    }
    *coded = anyCoded;
    return at;
}

size_t MostQuotedSize(const std::string &bytes)
{
    return bytes.size() * kMostCharsPerByte + 2;
}

}  // namespace

char *PutNumber(char *at, long long number)
{
    char digits[24];
    char *p = digits + sizeof digits;
    unsigned long long n = number < 0 ? 0ull - static_cast<unsigned long long>(number)
                                      : static_cast<unsigned long long>(number);
    do
        *--p = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    if (number < 0)
        *--p = '-';
    return PutPlain(at, p, static_cast<size_t>(digits + sizeof digits - p));
}

char *PutVisible(char *at, const std::string &bytes)
{
    bool coded;
    return PutVisibleForm(at, bytes, false, &coded);
}

void AppendVisible(std::string &visible, const std::string &bytes)
{
    AppendThrough(visible, bytes.size() * kMostCharsPerByte,
                  [&](char *at) { return PutVisible(at, bytes); });
}

std::string MakeVisible(const std::string &bytes)
{
    std::string visible;
    AppendVisible(visible, bytes);
    return visible;
}

char *PutUtf8(char *at, char32_t c)
{
    if (c < 0x80) {
        *at++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *at++ = static_cast<char>(0xC0 | (c >> 6));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *at++ = static_cast<char>(0xE0 | (c >> 12));
        *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *at++ = static_cast<char>(0xF0 | (c >> 18));
        *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return at;
}

void AppendUtf8(std::string &text, char32_t c)
{
    AppendThrough(text, 4, [c](char *at) { return PutUtf8(at, c); });
}

std::string BytesToLatin1Utf8(const std::string &bytes)
{
    std::string text;
    AppendThrough(text, bytes.size() * 2, [&](char *at) {
        for (unsigned char c : bytes)
            at = PutUtf8(at, c);
        return at;
    });
    return text;
}

char *PutJsonString(char *at, const std::string &bytes)
{
    *at++ = '"';
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            *at++ = static_cast<char>(c);
            continue;
        }
        switch (c) {
        case '"': at = PutPlain(at, "\\\""); break;
        case '\\': at = PutPlain(at, "\\\\"); break;
        case '\b': at = PutPlain(at, "\\b"); break;
        case '\f': at = PutPlain(at, "\\f"); break;
        case '\n': at = PutPlain(at, "\\n"); break;
        case '\r': at = PutPlain(at, "\\r"); break;
        case '\t': at = PutPlain(at, "\\t"); break;
        default:
            if (c < 0x20) {
                const char code[] = {'\\', 'u', '0', '0', kLowerHexDigits[c >> 4], kLowerHexDigits[c & 0xF]};
                at = PutPlain(at, code, sizeof code);
            } else {
                at = PutUtf8(at, c);  // a byte from 0x80: its Latin-1 character
            }
        }
    }
    *at++ = '"';
    return at;
}

void AppendJsonString(std::string &json, const std::string &bytes)
{
    AppendThrough(json, MostQuotedSize(bytes), [&](char *at) { return PutJsonString(at, bytes); });
}

namespace {

// The visible form as a JSON string; *coded as for PutVisibleForm.
char *PutJsonVisibleForm(char *at, const std::string &bytes, bool *coded)
{
    *at++ = '"';
    at = PutVisibleForm(at, bytes, true, coded);
    *at++ = '"';
    return at;
}

}  // namespace

char *PutJsonVisible(char *at, const std::string &bytes)
{
    bool coded;
    return PutJsonVisibleForm(at, bytes, &coded);
}

void AppendJsonVisible(std::string &json, const std::string &bytes)
{
    AppendThrough(json, MostQuotedSize(bytes), [&](char *at) { return PutJsonVisible(at, bytes); });
}

char *PutJsonTextForms(char *at, const std::string &bytes)
{
    at = PutPlain(at, "{\"visible\":");
    const char *visible = at;
    bool coded;
    at = PutJsonVisibleForm(at, bytes, &coded);
    const size_t visibleLength = static_cast<size_t>(at - visible);
    at = PutPlain(at, ",\"latin1\":");
    // Printable ASCII but "<" reads the same in both forms, escapes and all:
    // the common case is written once and copied.
    at = coded ? PutJsonString(at, bytes) : PutPlain(at, visible, visibleLength);
    *at++ = '}';
    return at;
}

size_t MostJsonTextFormsSize(size_t bytes)
{
    return 2 * (bytes * kMostCharsPerByte + 2) + sizeof "{\"visible\":,\"latin1\":}";
}

void AppendJsonTextForms(std::string &json, const std::string &bytes)
{
    AppendThrough(json, MostJsonTextFormsSize(bytes.size()),
                  [&](char *at) { return PutJsonTextForms(at, bytes); });
}
