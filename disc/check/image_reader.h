#pragma once

// Reading a finished ISO 9660 image as Windows reads it (iso_tree.h):
// Joliet names where the disc has them, else the ISO 9660 names; Rock
// Ridge left unread. Only the names are held; file bytes are read when
// asked for.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "iso_tree.h"

class DiscImage {
public:
    // Reads the image's tree; null with *why (one line) when it is not an
    // image, cannot be read or is cut short.
    static std::unique_ptr<DiscImage> Open(const std::string &path, std::string *why);
    ~DiscImage();
    DiscImage(const DiscImage &) = delete;
    DiscImage &operator=(const DiscImage &) = delete;

    const NameTree &tree() const { return iso_.tree; }
    bool joliet() const { return iso_.joliet; }

    // Hands a file's bytes to sink a piece at a time; sink returns false to
    // stop. False with *why when the image fails to give them.
    bool Read(size_t node, const std::function<bool(const char *, size_t)> &sink, std::string *why) const;
    bool ReadWhole(size_t node, std::string *bytes, std::string *why) const;

private:
    DiscImage() = default;
    IsoTree iso_;
    int fd_ = -1;
};
