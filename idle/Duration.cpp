#include "Duration.h"

#include <cstdint>

namespace idlewatch {

ParsedDuration ParseDuration(std::string_view text)
{
    const std::string quoted = "\"" + std::string(text) + "\"";
    size_t digits = 0;
    uint64_t number = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        number = number * 10 + static_cast<uint64_t>(text[digits] - '0');
        if (number > static_cast<uint64_t>(kLongestIdle.count()))
            return {std::nullopt, quoted + " is longer than a day"};
        ++digits;
    }
    if (digits == 0)
        return {std::nullopt, quoted + " is not a duration: give seconds (300), or 90s or 5m"};
    const std::string_view unit = text.substr(digits);
    uint64_t scale = 0;
    if (unit.empty() || unit == "s")
        scale = 1;
    else if (unit == "m")
        scale = 60;
    else
        return {std::nullopt, quoted + " has an unknown unit: use s (seconds) or m (minutes)"};
    const uint64_t seconds = number * scale;
    if (seconds == 0)
        return {std::nullopt, quoted + " is no time at all: the saver would start at once"};
    if (seconds > static_cast<uint64_t>(kLongestIdle.count()))
        return {std::nullopt, quoted + " is longer than a day"};
    return {std::chrono::seconds(seconds), {}};
}

} // namespace idlewatch
