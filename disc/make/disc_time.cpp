/*
 * Turns SOURCE_DATE_EPOCH, or the run's own time, into the disc's time, clamps staged files' times
 * to it, and writes seconds as UTC text through one shared formatter.
 */
#include "disc_time.h"

#include <cstdio>
#include <ctime>

namespace {

std::string FormatUtc(int64_t seconds, const char *format)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    char text[40] = "";
    // When gmtime_r fails, text stays empty and the result is "".
    if (gmtime_r(&t, &utc))
        std::strftime(text, sizeof text, format, &utc);
    return text;
}

}  // namespace

bool ReadDiscTime(const char *sourceDateEpoch, int64_t now, DiscTime *time, std::string *problem)
{
    if (!sourceDateEpoch) {
        *time = {now, false};
        return true;
    }
    const std::string value = sourceDateEpoch;
    int64_t seconds = 0;
    // At most 11 digits keeps seconds * 10 from overflowing int64_t; any 11-digit value still
    // exceeds kLatestDiscTime and is refused below.
    bool number = !value.empty() && value.size() <= 11;
    for (char c : value) {
        number = number && c >= '0' && c <= '9';
        // After the first non-digit, seconds stays 0 and number stays false.
        seconds = number ? seconds * 10 + (c - '0') : 0;
    }
    if (!number || seconds > kLatestDiscTime) {
        *problem = "SOURCE_DATE_EPOCH " + value + ": not a time the disc can record (seconds since 1970, at most " +
                   std::to_string(kLatestDiscTime) + ")";
        return false;
    }
    *time = {seconds, true};
    return true;
}

int64_t RecordedFileTime(int64_t modifiedNanoseconds, const DiscTime &time)
{
    // Seconds rounded down, also before 1970.
    int64_t seconds = modifiedNanoseconds / 1000000000;
    // Division truncates toward zero, so a negative remainder steps down once: -1500000000 ns
    // gives -1, remainder -500000000, so -2.
    if (modifiedNanoseconds % 1000000000 < 0)
        --seconds;
    return time.fromEpoch && seconds > time.seconds ? time.seconds : seconds;
}

std::string DiscTimeText(int64_t seconds)
{
    return FormatUtc(seconds, "%Y-%m-%d %H:%M:%S UTC");
}

std::string VolumeDateDigits(int64_t seconds)
{
    return FormatUtc(seconds, "%Y%m%d%H%M%S00");
}
