#pragma once

// The image file while it is written, so that no half-written image is
// ever found at or beside IMAGE. Where IMAGE's file system allows it, the
// file has no name until Commit (O_TMPFILE): whatever ends the run, SIGKILL
// included, leaves nothing. Elsewhere it has a temporary name beside IMAGE,
// IMAGE.partial-XXXXXX, which SIGINT, SIGTERM and SIGHUP remove before the
// program ends; only SIGKILL can leave it. Dropped without Commit, the file
// is gone.

#include <signal.h>

#include <string>

class ImageFile {
public:
    enum class Naming { UnnamedWherePossible, Named };

    explicit ImageFile(std::string image, Naming naming = Naming::UnnamedWherePossible);
    ~ImageFile();
    ImageFile(const ImageFile &) = delete;
    ImageFile &operator=(const ImageFile &) = delete;

    int fd() const { return fd_; }  // -1 when no file could be made: problem() says why
    const std::string &problem() const { return problem_; }

    // Puts the written file at IMAGE, in place of any file there, and reads
    // it out as an ordinary file. Empty, or why not (the file is then gone).
    std::string Commit();

private:
    bool MakeNamed();
    bool NameUnnamed();
    void Guard(const std::string &name);
    void Unguard();

    std::string image_, temporary_;  // temporary_: empty while unnamed
    int fd_ = -1;
    std::string problem_;
    struct sigaction previous_[3];
};
