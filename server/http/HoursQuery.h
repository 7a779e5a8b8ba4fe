#pragma once

#include <optional>
#include <string>

namespace temperd::hoursquery {

// The hours=N of /history and /api/v1/history: a whole number from 1 to mostHours, in
// plain digits. Absent: 24. A bad value gives the text the 400 answer says.
struct Result {
    std::optional<int> hours;
    std::string error;
};

Result Parse(const std::optional<std::string> &value, int mostHours);

} // namespace temperd::hoursquery
