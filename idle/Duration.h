#pragma once

// How long the user must be idle before the saver starts, as written on the command line:
// whole seconds ("300"), or a number with its unit ("90s", "5m").

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace idlewatch {

// The longest wait taken: a day. Longer is surely a typing slip, and the protocols carry
// milliseconds in 32 bits (49 days), which a longer value would wrap.
constexpr std::chrono::seconds kLongestIdle{24 * 60 * 60};

struct ParsedDuration {
    std::optional<std::chrono::seconds> value;
    std::string error; // why not, when value is empty
};

ParsedDuration ParseDuration(std::string_view text);

} // namespace idlewatch
