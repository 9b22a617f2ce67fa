#pragma once

// The time a disc records, as reproducible builds ask: SOURCE_DATE_EPOCH's
// when it is set, else the run's own. Pure logic.

#include <cstdint>
#include <string>

struct DiscTime {
    int64_t seconds = 0;     // since 1970, UTC
    bool fromEpoch = false;  // SOURCE_DATE_EPOCH set it
};

// The latest time a directory record holds: its year is 1900 and a byte.
const int64_t kLatestDiscTime = 5900745599;  // 2155-12-31 23:59:59 UTC

// The disc's time from SOURCE_DATE_EPOCH's value (null when it is unset),
// else now. False with *problem (one line) when the value is no time.
bool ReadDiscTime(const char *sourceDateEpoch, int64_t now, DiscTime *time, std::string *problem);

// The time a staged file is recorded with: its modification time
// (nanoseconds), in seconds, and never later than the epoch when one is set.
int64_t RecordedFileTime(int64_t modifiedNanoseconds, const DiscTime &time);

// "2026-12-14 14:00:00 UTC"
std::string DiscTimeText(int64_t seconds);

// "2026121414000000": the form of a volume descriptor's dates, hundredths
// last.
std::string VolumeDateDigits(int64_t seconds);
