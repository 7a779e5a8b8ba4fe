#pragma once

#include "HistoryStore.h"

#include <ctime>
#include <optional>
#include <vector>

namespace temperd {

// The figures the page shows about a day and an hour of readings, in the local time zone
// of the server (TZ), whose days may be 23 or 25 hours long when summer time starts or ends.
namespace dayfigures {

// The first moment of the local day that holds t, and of the next one.
std::time_t LocalDayStart(std::time_t t);
std::time_t NextLocalDayStart(std::time_t t);

struct Extremes {
    std::optional<HistoryPoint> lowest;  // the first time the day was this cold
    std::optional<HistoryPoint> highest; // the first time it was this warm
};

Extremes ExtremesOf(const std::vector<HistoryPoint> &points);

enum class Trend { Unknown, Rising, Falling, Steady };

// Less than this change over an hour reads as steady: a good probe's readings wander by a
// tenth or two without the weather changing.
inline constexpr double kSteadyCelsiusPerHour = 0.5;

// The direction of the readings of the last hour before now, by their least-squares line;
// unknown with fewer than two readings or ones spanning less than ten minutes.
Trend TrendOf(const std::vector<HistoryPoint> &points, std::time_t now);

} // namespace dayfigures

} // namespace temperd
