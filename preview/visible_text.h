#pragma once

// The forms in which the publisher's tools show bytes: visible text for
// people, Latin-1 UTF-8 and JSON strings for scripts.
//
// Each form is written two ways: Put... writes into a buffer the caller has
// sized (at most kMostCharsPerByte characters a byte, and the quotes), for
// reports that render many texts quickly; Append... appends to a string.

#include <cstddef>
#include <cstring>
#include <string>

// The most characters one byte becomes in any of these forms ("<CTRL-Z>").
const size_t kMostCharsPerByte = 8;

// Bytes as a person can read them: printable ASCII as it is; TAB, LF, CR,
// NUL, Ctrl-Z and other control bytes as <TAB>, <LF>, <CR>, <NUL>,
// <CTRL-Z>, <0x01>; bytes 0x80 and above as <0xE9> (no code page is
// assumed); and "<" itself as "<<".
std::string MakeVisible(const std::string &bytes);
void AppendVisible(std::string &text, const std::string &bytes);
char *PutVisible(char *at, const std::string &bytes);

// One character, U+0000 to U+10FFFF, in UTF-8 (at most 4 bytes): the tools'
// one encoder.
char *PutUtf8(char *at, char32_t codePoint);
void AppendUtf8(std::string &text, char32_t codePoint);

// Bytes as a JSON-safe text: each byte the code point of the same number
// (Latin-1), so that the exact bytes can be recovered.
std::string BytesToLatin1Utf8(const std::string &bytes);

// Bytes as one JSON string, quotes included, each byte read as its Latin-1
// character; escaped as nlohmann::json escapes. ASCII texts come out as they are.
void AppendJsonString(std::string &json, const std::string &bytes);
char *PutJsonString(char *at, const std::string &bytes);

// The visible form of bytes as one JSON string, quotes included.
void AppendJsonVisible(std::string &json, const std::string &bytes);
char *PutJsonVisible(char *at, const std::string &bytes);

// The JSON object {"visible":...,"latin1":...} for bytes: the same text as
// nlohmann::json gives for {{"visible", MakeVisible(bytes)},
// {"latin1", BytesToLatin1Utf8(bytes)}}, written without building one.
void AppendJsonTextForms(std::string &json, const std::string &bytes);
char *PutJsonTextForms(char *at, const std::string &bytes);

// The most characters PutJsonTextForms writes for a text of this many bytes.
size_t MostJsonTextFormsSize(size_t bytes);

// Copies a text the caller knows to need no escaping: a literal or a number.
// Inline: reports call it for every piece of every entry.
inline char *PutPlain(char *at, const char *text, size_t length)
{
    std::memcpy(at, text, length);
    return at + length;
}
template <size_t N>
char *PutPlain(char *at, const char (&literal)[N])
{
    return PutPlain(at, literal, N - 1);
}
char *PutNumber(char *at, long long number);

// Appends to text through put, a Put... function given room for most
// characters: the string grows by the worst case, then is cut to what was
// written.
template <typename Put>
void AppendThrough(std::string &text, size_t most, Put put)
{
    const size_t old = text.size();
    text.resize(old + most);
    char *end = put(&text[old]);
    text.resize(static_cast<size_t>(end - text.data()));
}
