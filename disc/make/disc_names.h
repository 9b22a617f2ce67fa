#pragma once

// Disc names: the ISO 9660 level-1 names that every Windows reads. A file
// gets upper-case 8.3 (A-Z, 0-9 and _; at most 8 characters, a dot and at
// most 3), a folder at most 8 such characters and no dot. Pure logic.

#include <string>
#include <vector>

struct DiscNameRequest {
    std::string name;  // the staged name, UTF-8
    bool folder;
};

// Upper case, _ for every character outside A-Z, 0-9 and _; a UTF-8
// sequence counts as one character.
std::string MapCharacters(const std::string &text);

// The disc name derived from a staged name alone: upper case, every other
// character (a non-ASCII one counts once) replaced by _, the part before the
// last dot cut to 8 and the part after it to 3; a folder's dots become _.
std::string DeriveDiscName(const std::string &name, bool folder);

// Unique disc names for the entries of one folder, in the order given.
// Where derived names collide with each other or with a reserved one, the
// staged names are taken in byte order: the first keeps the derived name
// when it is free, the others get a number in place of the last characters
// of the part before the dot (INDEX.HTM, INDEX1.HTM, ...).
std::vector<std::string> MapDiscNames(const std::vector<DiscNameRequest> &entries,
                                      const std::vector<std::string> &reserved = {});

// Whether name is a level-1 disc name of a file or of a folder.
bool IsValidDiscName(const std::string &name, bool folder);
