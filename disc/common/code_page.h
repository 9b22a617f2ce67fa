#pragma once

// UTF-8 names into a Windows ANSI code page: the bytes that Kestrin hands to
// the ANSI file calls on the user's machine. Pure logic.

#include <string>
#include <string_view>

// Whether the kit can write names in codePage: the Windows ANSI code pages
// of one byte a character (874 and 1250 to 1258).
bool IsCodePageSupported(int codePage);

// Converts utf8 into codePage bytes. Returns false, leaving a reason in
// *problem, when the text is not valid UTF-8 or holds a character that the
// code page has no byte for.
bool ConvertToCodePage(const std::string &utf8, int codePage, std::string *converted,
                       std::string *problem);

// codePage bytes back into UTF-8, for showing names; a byte the code page
// leaves undefined shows as U+FFFD.
std::string CodePageToUtf8(const std::string &bytes, int codePage);

// UTF-16 text (Joliet's names, a Unicode AUTORUN.INF) as UTF-8: a pair of
// surrogates joined, a lone one shown as U+FFFD, an odd last byte dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// A byte of codePage with the upper case that Windows compares names by;
// bytes without a case are returned unchanged.
unsigned char UpperCaseInCodePage(unsigned char byte, int codePage);
