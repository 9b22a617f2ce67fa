#pragma once

// The forms in which the publisher's tools show bytes: visible text for
// people, Latin-1 UTF-8 and JSON strings for scripts.

#include <string>

// Bytes as a person can read them: printable ASCII as it is; TAB, LF, CR,
// NUL, Ctrl-Z and other control bytes as <TAB>, <LF>, <CR>, <NUL>,
// <CTRL-Z>, <0x01>; bytes 0x80 and above as <0xE9> (no code page is
// assumed); and "<" itself as "<<".
std::string MakeVisible(const std::string &bytes);
void AppendVisible(std::string &text, const std::string &bytes);

// Appends one character, U+0000 to U+10FFFF, in UTF-8: the tools' one encoder.
void AppendUtf8(std::string &text, char32_t codePoint);

// Bytes as a JSON-safe text: each byte the code point of the same number
// (Latin-1), so that the exact bytes can be recovered.
std::string BytesToLatin1Utf8(const std::string &bytes);

// Appends bytes as one JSON string, quotes included, each byte read as its
// Latin-1 character; escaped as nlohmann::json escapes. ASCII texts come out
// as they are.
void AppendJsonString(std::string &json, const std::string &bytes);

// Appends the visible form of bytes as one JSON string, quotes included.
void AppendJsonVisible(std::string &json, const std::string &bytes);

// Appends the JSON object {"visible":...,"latin1":...} for bytes: the same
// text as nlohmann::json gives for {{"visible", MakeVisible(bytes)},
// {"latin1", BytesToLatin1Utf8(bytes)}}, written without building one.
void AppendJsonTextForms(std::string &json, const std::string &bytes);
