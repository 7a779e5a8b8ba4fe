/*
 * Computes the figures shown for a day and for the last hour. Local day boundaries come from
 * localtime_r and mktime, the day's lowest and highest readings come from one pass, and the last
 * hour's direction comes from a least-squares slope compared with kSteadyCelsiusPerHour.
 */
#include "DayFigures.h"

#include <algorithm>

namespace temperd::dayfigures {

namespace {

std::time_t LocalMidnight(std::time_t t, int addDays)
{
    std::tm local{};
    localtime_r(&t, &local);
    // mktime normalises a day past the end of the month, so 31 January plus one day becomes 1
    // February.
    local.tm_mday += addDays;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Let mktime find whether summer time is in force at that midnight.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

} // namespace

std::time_t LocalDayStart(std::time_t t) { return LocalMidnight(t, 0); }

std::time_t NextLocalDayStart(std::time_t t) { return LocalMidnight(t, 1); }

Extremes ExtremesOf(const std::vector<HistoryPoint> &points)
{
    Extremes extremes;
    for (const HistoryPoint &point : points) {
        // On a tie the earlier reading wins, whatever order the points come in; no points leave
        // both empty.
        if (!extremes.lowest || point.celsius < extremes.lowest->celsius
            || (point.celsius == extremes.lowest->celsius && point.at < extremes.lowest->at))
            extremes.lowest = point;
        if (!extremes.highest || point.celsius > extremes.highest->celsius
            || (point.celsius == extremes.highest->celsius && point.at < extremes.highest->at))
            extremes.highest = point;
    }
    return extremes;
}

Trend TrendOf(const std::vector<HistoryPoint> &points, std::time_t now)
{
    double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    // first and last start at opposite ends of the window, so any reading inside it replaces them.
    std::time_t first = now, last = now - 3600;
    for (const HistoryPoint &point : points) {
        if (point.at < now - 3600 || point.at > now)
            continue;
        // Seconds before now keep the sums small enough for doubles to stay exact.
        const double x = static_cast<double>(point.at - now);
        n += 1;
        sumX += x;
        sumY += point.celsius;
        sumXX += x * x;
        sumXY += x * point.celsius;
        first = std::min(first, point.at);
        last = std::max(last, point.at);
    }
    // Two readings at least 600 s apart also keep the denominator below from being zero, since
    // their x values differ.
    if (n < 2 || last - first < 600)
        return Trend::Unknown;
    // Example: 23.0 at -1200 s and 23.4 at 0 s give (2*-27600 - -1200*46.4) / (2*1440000 -
    // 1440000) = 480/1440000 per second, which is 1.2 per hour, so Rising.
    const double slopePerHour = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX) * 3600.0;
    if (slopePerHour >= kSteadyCelsiusPerHour)
        return Trend::Rising;
    if (slopePerHour <= -kSteadyCelsiusPerHour)
        return Trend::Falling;
    return Trend::Steady;
}

} // namespace temperd::dayfigures
