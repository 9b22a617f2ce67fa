#pragma once

// Names and paths for the HTML extension fixer. Pure byte logic with no
// platform headers, so it also builds natively.

// Every path the walk builds, its NUL included, must fit in this many bytes.
const unsigned kWalkPathSize = 512;

// The upper case of an ASCII letter a to z; every other byte as it is. No
// locale takes part: names are compared as Windows compares them.
unsigned char FoldAsciiLetter(unsigned char c);

// True when the name's last dot is followed by exactly "htm" in any case.
// Only the ASCII letters a to z are folded; no locale takes part.
bool HasHtmExtension(const char *name);

// Writes first, second and third one after the other to path, a buffer of
// kWalkPathSize bytes. Returns false, leaving path empty, when the result
// and its NUL would not fit.
bool ComposeWalkPath(char *path, const char *first, const char *second, const char *third);
