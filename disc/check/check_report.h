#pragma once

// The reports of a disc check, as text for people and as one JSON object
// for scripts, written as the check goes; list entries through the
// preview's own renderers.

#include <iosfwd>
#include <memory>
#include <string>

#include "disc_check.h"
#include "disc_tree.h"

struct CheckedImage {
    std::string path;
    const DiscTree *disc = nullptr;
};

class CheckReport : public CheckSink {
public:
    // After the last list: what the install leaves, and the count flagged.
    virtual void End(const DiscCheck &check) = 0;
};

std::unique_ptr<CheckReport> MakeTextCheckReport(std::ostream &out, const CheckedImage &image, int codePage);
std::unique_ptr<CheckReport> MakeJsonCheckReport(std::ostream &out, const CheckedImage &image, int codePage);

