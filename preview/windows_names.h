#pragma once

// Windows names and paths as the file calls take them, for the tools:
// compared without regard to ASCII case (the case tables of other letters
// are the machine's, which a tool cannot know), the forms of a drive and a
// share, a path split into its names, and the names Windows cannot hold.
// Kestrin's own byte rules (htm_names.h) are the bottom of these. Pure logic.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// text with its ASCII letters in upper case, as names are compared.
std::string FoldAscii(std::string_view text);
bool SameFoldedName(std::string_view a, std::string_view b);
// Below 0, 0 or above 0, as NTFS orders names (ASCII letters folded).
int CompareFolded(std::string_view a, std::string_view b);
// FNV-1a of the folded name, from seed: equal for names SameFoldedName
// finds equal.
uint64_t FoldedHash(std::string_view name, uint64_t seed);

// "C:" at the start: a path on a drive, relative to its folder or not.
bool NamesDrive(std::string_view path);
// "C:\" at the start: a drive's root, letters in ASCII only.
bool IsDriveForm(std::string_view path);
// "\\" at the start: a share, or a device path.
bool IsShareForm(std::string_view path);

// A relative Windows path as the file calls resolve it: "\" and "/" between
// names, "." and ".." taken (never above the start), and dots and blanks
// at the end of the last name dropped. A leading "\" starts at the root,
// which here is the start folder too.
std::vector<std::string> SplitWindowsPath(const std::string &path);
// The same names as views into path, into *names (emptied first), so that
// a caller looking up many paths allocates once.
void WindowsPathNames(std::string_view path, std::vector<std::string_view> *names);

// A name Windows cannot give a file or folder (reserved characters, control
// bytes, a trailing dot or blank, a device name): why, else empty.
std::string CheckWindowsName(const std::string &name);
