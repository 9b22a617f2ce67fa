#pragma once

// Reading a finished ISO 9660 image with libisofs' own reader, as Windows
// reads it: Joliet names where the disc has them, else the ISO 9660 names
// as name_tree.h shows them; Rock Ridge left unread. Only the names are
// held; file bytes are read when asked for.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "name_tree.h"

class DiscImage {
public:
    // Reads the image's tree; null with *why (one line) when it is not an
    // image, cannot be read or is cut short.
    static std::unique_ptr<DiscImage> Open(const std::string &path, std::string *why);
    ~DiscImage();
    DiscImage(const DiscImage &) = delete;
    DiscImage &operator=(const DiscImage &) = delete;

    const NameTree &tree() const { return tree_; }
    bool joliet() const { return joliet_; }

    // Hands a file's bytes to sink a piece at a time; sink returns false to
    // stop. False with *why when the image fails to give them.
    bool Read(size_t node, const std::function<bool(const char *, size_t)> &sink, std::string *why) const;
    bool ReadWhole(size_t node, std::string *bytes, std::string *why) const;

private:
    struct Handles;
    DiscImage();
    NameTree tree_;
    bool joliet_ = false;
    std::unique_ptr<Handles> handles_;
};
