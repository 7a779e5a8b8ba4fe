#include "HoursQuery.h"

#include <algorithm>

namespace temperd::hoursquery {

Result Parse(const std::optional<std::string> &value, int mostHours)
{
    if (!value)
        return {std::min(24, mostHours), {}};
    const std::string wanted =
        "hours must be a whole number of hours from 1 to " + std::to_string(mostHours) + " (the days kept)";
    // Digits only: no sign, space or exponent, and few enough that the sum cannot overflow.
    if (value->empty() || value->size() > 7)
        return {std::nullopt, wanted};
    long hours = 0;
    for (const char c : *value) {
        if (c < '0' || c > '9')
            return {std::nullopt, wanted};
        hours = hours * 10 + (c - '0');
    }
    if (hours < 1 || hours > mostHours)
        return {std::nullopt, wanted};
    return {static_cast<int>(hours), {}};
}

} // namespace temperd::hoursquery
