/*
 * Compares, hashes, splits and checks Windows names and paths, with only ASCII letters folded to
 * one case. Every comparison and the hash fold each byte through the same helper, so names that
 * SameFoldedName finds equal also compare as 0 and hash alike. Path splitting works on views into
 * the caller's text, and name checks return a reason or an empty string.
 */
#include "windows_names.h"

#include <algorithm>
#include <cstring>

#include "htm_names.h"

namespace {

unsigned char Folded(char c)
{
    return FoldAsciiLetter(static_cast<unsigned char>(c));
}

}  // namespace

std::string FoldAscii(std::string_view text)
{
    std::string folded(text);
    for (char &c : folded)
        c = static_cast<char>(Folded(c));
    return folded;
}

bool SameFoldedName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Folded(x) == Folded(y); });
}

int CompareFolded(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    // Folded bytes are compared as unsigned values, and the first difference decides. For example,
    // "abc" against "ABD" gives -1, and "ab" sorts before "abc".
    for (size_t i = 0; i < common; ++i)
        if (Folded(a[i]) != Folded(b[i]))
            return Folded(a[i]) < Folded(b[i]) ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

uint64_t FoldedHash(std::string_view name, uint64_t seed)
{
    // This is the 64-bit FNV-1a offset basis mixed with the seed: each folded byte is XORed in,
    // then the hash is multiplied by the FNV prime.
    uint64_t hash = 14695981039346656037u ^ seed;
    for (char c : name)
        hash = (hash ^ Folded(c)) * 1099511628211u;
    return hash;
}

bool NamesDrive(std::string_view path)
{
    // The first byte is folded, so "c:" counts as well as "C:"; "1:" does not.
    return path.size() >= 2 && Folded(path[0]) >= 'A' && Folded(path[0]) <= 'Z' && path[1] == ':';
}

bool IsDriveForm(std::string_view path)
{
    return NamesDrive(path) && path.size() >= 3 && path[2] == '\\';
}

bool IsShareForm(std::string_view path)
{
    return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

void WindowsPathNames(std::string_view path, std::vector<std::string_view> *names)
{
    names->clear();
    size_t start = 0;
    // Using <= lets a path ending in a separator produce a final empty name, which is then
    // dropped.
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view name = path.substr(start, end - start);
        start = end + 1;
        // Only the last name loses trailing dots and blanks, so "a\b. ." gives "a", "b". A last
        // name of "." or ".." is kept whole so it still takes effect.
        if (end == path.size())
            while (!name.empty() && (name.back() == '.' || name.back() == ' ') && name != "." && name != "..")
                name.remove_suffix(1);
        // ".." removes the name before it but never goes above the start: "..\a" gives just "a".
        if (name == "..") {
            if (!names->empty())
                names->pop_back();
        } else if (!name.empty() && name != ".") {
            names->push_back(name);
        }
    }
}

std::vector<std::string> SplitWindowsPath(const std::string &path)
{
    std::vector<std::string_view> names;
    WindowsPathNames(path, &names);
    return std::vector<std::string>(names.begin(), names.end());
}

std::string CheckWindowsName(const std::string &name)
{
    if (name.empty())
        return "an empty name";
    for (unsigned char c : name) {
        if (c < 0x20)
            return "a control character in the name";
        if (std::strchr("\\/:*?\"<>|", c) != nullptr)  // c is not 0: control bytes are out above
            return std::string("the character ") + static_cast<char>(c) + " cannot stand in a Windows name";
    }
    if (name.back() == '.' || name.back() == ' ')
        return "Windows drops a dot or blank at the end of a name";
    // The device check looks at the part before the first dot, with trailing blanks removed and
    // letters folded: "con .txt" gives "CON".
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    stem = FoldAscii(stem);
    static const char *const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    // This covers COM1 to COM9 and LPT1 to LPT9; "COM0" and "COM10" are not refused.
    const bool numbered = stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
                          stem[3] >= '1' && stem[3] <= '9';
    if (numbered || std::find(std::begin(kDevices), std::end(kDevices), stem) != std::end(kDevices))
        return stem + " is a device name on Windows";
    return "";
}
