/*
 * Derives ISO 9660 level-1 names, built of A to Z, digits and underscore with a base of up to 8
 * characters and an extension of up to 3, from longer names, and settles clashes. MapDiscNames
 * derives each name, keeps those that exactly one entry derives and no reserved name holds, and
 * gives the others numbered variants, taken in order of their given names. IsValidDiscName checks
 * a finished name against the same rules.
 */
#include "disc_names.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "htm_names.h"

namespace {

const size_t kBaseLength = 8;
const size_t kExtensionLength = 3;

bool IsDiscCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void SplitName(const std::string &name, std::string *base, std::string *extension)
{
    // Splits at the last dot: "A.B.C" gives base "A.B" and extension "C"; with no dot the whole
    // name is the base.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        *base = name, extension->clear();
    } else {
        *base = name.substr(0, dot), *extension = name.substr(dot + 1);
    }
}

// name with number in place of the last characters of its base.
std::string Numbered(const std::string &name, unsigned long number)
{
    std::string base, extension;
    SplitName(name, &base, &extension);
    const std::string digits = std::to_string(number);
    // The digits replace the end of the base so it stays within 8: "LONGNAME.TXT" with 3 gives
    // "LONGNAM3.TXT".
    base = base.substr(0, std::min(base.size(), kBaseLength - digits.size())) + digits;
    return extension.empty() ? base : base + "." + extension;
}

}  // namespace

std::string MapCharacters(const std::string &text)
{
    std::string mapped;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A byte of the form 10xxxxxx after a high byte is skipped, so the two bytes C3 89 give
        // one mapped character, not two.
        if (c >= 0x80 && (c & 0xC0) == 0x80 && i > 0 &&
            (static_cast<unsigned char>(text[i - 1]) & 0x80))
            continue;  // continuation byte of the character already replaced
        const char upper = static_cast<char>(FoldAsciiLetter(c));
        mapped.push_back(IsDiscCharacter(upper) ? upper : '_');
    }
    return mapped;
}


std::string DeriveDiscName(const std::string &name, bool folder)
{
    std::string base, extension;
    // A folder's name is not split at its dots, so each dot maps to '_'.
    if (folder)
        base = name;
    else
        SplitName(name, &base, &extension);
    // Mapped first, then cut: "MY FILE.TEXT" gives base "MY_FILE" and extension "TEX".
    base = MapCharacters(base).substr(0, kBaseLength);
    extension = MapCharacters(extension).substr(0, kExtensionLength);
    // A name such as ".TXT" maps to an empty base, which becomes "_.TXT".
    if (base.empty())
        base = "_";
    return extension.empty() ? base : base + "." + extension;
}

std::vector<std::string> MapDiscNames(const std::vector<DiscNameRequest> &entries,
                                      const std::vector<std::string> &reserved)
{
    std::vector<std::string> derived;
    std::map<std::string, int> uses;
    for (const DiscNameRequest &entry : entries) {
        derived.push_back(DeriveDiscName(entry.name, entry.folder));
        ++uses[derived.back()];
    }
    // Names that only one entry derives are kept free for it, so that no
    // numbered name takes them.
    std::set<std::string> taken(reserved.begin(), reserved.end());
    std::vector<bool> keeps(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // Two entries that both derive "REPORT.TXT" have a use count of 2, so neither keeps it and
        // both get numbered names, "REPORT1.TXT" and "REPORT2.TXT".
        keeps[i] = uses[derived[i]] == 1 && !taken.count(derived[i]);
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (keeps[i])
            taken.insert(derived[i]);

    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    // Numbering in order of the given names makes each name independent of the order of entries;
    // equal names keep their input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return entries[a].name < entries[b].name; });
    std::vector<std::string> names(entries.size());
    for (size_t i : order) {
        if (keeps[i]) {
            names[i] = derived[i];
            continue;
        }
        std::string name = derived[i];
        // Counts up from 1 past every name already taken: reserved, kept, or given to an earlier
        // entry.
        for (unsigned long number = 1; taken.count(name); ++number)
            name = Numbered(derived[i], number);
        taken.insert(name);
        names[i] = name;
    }
    return names;
}

bool IsValidDiscName(const std::string &name, bool folder)
{
    std::string base, extension;
    // A folder name may hold no dot at all, and a file name that ends in a dot, such as "A.", is
    // refused for its empty extension.
    const bool dotted = name.find('.') != std::string::npos;
    if (folder && dotted)
        return false;
    SplitName(name, &base, &extension);
    if (base.empty() || base.size() > kBaseLength || extension.size() > kExtensionLength ||
        (dotted && extension.empty()))
        return false;
    return std::all_of(base.begin(), base.end(), IsDiscCharacter) &&
           std::all_of(extension.begin(), extension.end(), IsDiscCharacter);
}
