#include "Reading.h"

#include "ReadingProtocol.h"

#include <cmath>

namespace temperd {

bool IsPlausibleCelsius(double celsius)
{
    return std::isfinite(celsius) && celsius >= kLowestCelsius && celsius <= kHighestCelsius;
}

bool IsPlausibleOwnTime(std::time_t measured, std::time_t arrival)
{
    return measured >= kEarliestPlausibleTime && measured <= arrival + kOwnTimeAheadTolerance;
}

std::string FormatReply(const Reading &reading)
{
    if (!IsPlausibleCelsius(reading.celsius) || reading.measuredAt < kEarliestPlausibleTime)
        return {};
    std::tm local{};
    if (localtime_r(&reading.measuredAt, &local) == nullptr)
        return {};
    const CalendarDate date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    const ClockTime time{local.tm_hour, local.tm_min, local.tm_sec};
    return readingprotocol::FormatReply(date, time, reading.celsius);
}

} // namespace temperd
