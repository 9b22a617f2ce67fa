#pragma once

// Reading a finished disc image as Windows reads it (disc_tree.h): the
// names of a UDF volume Windows reads, else Joliet's, else ISO 9660's.
// Only the names are held; file bytes are read when asked for.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "disc_tree.h"

class DiscImage {
public:
    // Reads the image's tree; null with *why (one line) when it is not an
    // image, cannot be read or is cut short.
    static std::unique_ptr<DiscImage> Open(const std::string &path, std::string *why);
    ~DiscImage();
    DiscImage(const DiscImage &) = delete;
    DiscImage &operator=(const DiscImage &) = delete;

    const DiscTree &disc() const { return disc_; }
    const NameTree &tree() const { return disc_.tree; }

    // Hands a file's bytes to sink a piece at a time; sink returns false to
    // stop. False with *why when the image fails to give them.
    bool Read(size_t node, const std::function<bool(const char *, size_t)> &sink, std::string *why) const;
    bool ReadWhole(size_t node, std::string *bytes, std::string *why) const;

private:
    DiscImage() = default;
    DiscTree disc_;
    int fd_ = -1;
};
