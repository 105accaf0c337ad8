/*
 * Turns a nanosecond UTC time point into text by splitting it into calendar day, whole seconds and
 * leftover nanoseconds; the current-time call feeds the system clock through the same formatter.
 */
#include "db/timestamp.h"

#include <cstdio>

namespace kestrium::db {

std::string format_utc_timestamp(std::chrono::sys_time<std::chrono::nanoseconds> t) {
    using namespace std::chrono;
    // Floor rounds toward the past, so for times before 1970 the rest of the day and its
    // nanoseconds still come out non-negative.
    auto day = floor<days>(t);
    year_month_day ymd{day};
    auto in_day = t - day;
    auto secs = floor<seconds>(in_day);
    long long nanos = (in_day - secs).count();
    hh_mm_ss<seconds> hms{secs};

    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02lld", static_cast<int>(ymd.year()),
                          static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                          static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                          static_cast<long long>(hms.seconds().count()));
    std::string out(buf, static_cast<std::size_t>(n));
    if (nanos != 0) {
        // A remainder of 1500000 fails the first test and passes the second: 1500000 / 1000 is
        // 1500, written as .001500.
        if (nanos % 1000000 == 0) n = std::snprintf(buf, sizeof buf, ".%03lld", nanos / 1000000);
        else if (nanos % 1000 == 0) n = std::snprintf(buf, sizeof buf, ".%06lld", nanos / 1000);
        else n = std::snprintf(buf, sizeof buf, ".%09lld", nanos);
        out.append(buf, static_cast<std::size_t>(n));
    }
    out += "+00:00";
    return out;
}

std::string utc_timestamp_now() {
    return format_utc_timestamp(
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
}

}  // namespace kestrium::db
