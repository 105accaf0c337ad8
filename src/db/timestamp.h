// Time stamps written by the data store: RFC 3339 UTC text ending in
// "+00:00", with a fraction only when the second is not whole (3, 6 or 9
// digits, the fewest that hold it exactly).
#pragma once

#include <chrono>
#include <string>

namespace kestrium::db {

std::string format_utc_timestamp(std::chrono::sys_time<std::chrono::nanoseconds> t);
std::string utc_timestamp_now();

}  // namespace kestrium::db
