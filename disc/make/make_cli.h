#pragma once

#include <iosfwd>

#include "image_file.h"
#include "staging_walk.h"

// Where tests reach into a run: the reading of staged files, and whether
// the image may be an unnamed file (O_TMPFILE) while it is written.
struct DiscSeams {
    ReadingSeam reading;
    ImageFile::Naming naming = ImageFile::Naming::UnnamedWherePossible;
};

// kestrin-disc's command line: makes the disc (or shows its plan), writes
// its report to out and its problems and progress to err, and returns the
// exit status: 0 when the image was written (or the plan is sound), 2 when
// anything was refused or unreadable; then no image is left at or beside
// IMAGE, and an older one there is kept.
int RunMake(int argc, const char *const *argv, std::ostream &out, std::ostream &err,
            const DiscSeams &seams = {});
