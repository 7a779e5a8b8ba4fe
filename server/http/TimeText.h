#pragma once

#include <ctime>
#include <string>

namespace temperd::timetext {

// ISO 8601 local time with its offset from UTC, e.g. 2026-06-11T14:00:05+02:00.
std::string Iso8601(std::time_t t);

// The local time of day, 24-hour: 14:00.
std::string HourMinute(std::time_t t);

} // namespace temperd::timetext
