#pragma once

// The reports of a walk: one text renderer and one JSON renderer over the
// model of walk_preview.h, written as the walk goes.

#include <iosfwd>
#include <memory>
#include <string>

#include "walk_preview.h"

// The counts a walk report ends with.
struct WalkTally {
    long long renames = 0, refused = 0, tooLong = 0;
    void Count(const WalkItem &item);
};

// A walk report written as it goes, as a list report is (list_report.h).
class WalkReport {
public:
    virtual ~WalkReport() = default;
    virtual void Begin(const std::string &folder) = 0;
    virtual void Item(const WalkItem &item) = 0;
    virtual void End(const WalkTally &tally) = 0;
};

std::unique_ptr<WalkReport> MakeTextWalkReport(std::ostream &out);
std::unique_ptr<WalkReport> MakeJsonWalkReport(std::ostream &out);
