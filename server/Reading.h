#pragma once

#include <ctime>
#include <string>

namespace temperd {

// One measurement: the temperature in degrees Celsius and the wall-clock moment it was
// taken. The moment travels with the value so that a source which stops delivering keeps
// its old timestamp and the saver's age display tells the truth.
struct Reading {
    double celsius = 0.0;
    std::time_t measuredAt = 0;
};

// Readings outside this range are refused by every source: no outdoor thermometer shows
// them, and keeping them out keeps every reply within the size the saver accepts.
inline constexpr double kLowestCelsius = -100.0;
inline constexpr double kHighestCelsius = 150.0;

bool IsPlausibleCelsius(double celsius);

// No reading is from before this moment (2000-01-01 00:00:00 UTC): a clock that was never
// set counts from 1970, and a reply dated then would stand in for the saver's newer one.
inline constexpr std::time_t kEarliestPlausibleTime = 946684800;

// How far a device's own time may run ahead of the message's arrival and still be its own.
// Clocks set over the network agree within seconds and a free-running one drifts seconds a
// day, while a local time read in the wrong zone is off by at least a quarter of an hour
// (zones step by 15 minutes): 5 minutes tells the two apart.
inline constexpr std::time_t kOwnTimeAheadTolerance = 5 * 60;

// A reading older than this is called out, on the status page and once in the log: a
// thermometer that works gives one every few minutes at the least, so an hour without a
// new one means nothing is arriving, whatever the source says of its own health.
inline constexpr std::time_t kStaleAfterSeconds = 3600;

// Whether a time a message or line carries may be taken as the moment of its measurement:
// not before any set clock, and not later than its arrival beyond the tolerance.
bool IsPlausibleOwnTime(std::time_t measured, std::time_t arrival);

// The reply to a poll, in the local time of the measurement. Empty when the reading
// cannot be written in a form the saver accepts (a date outside the four-digit years, a
// temperature out of range) or must not be offered as real (a time before 2000).
std::string FormatReply(const Reading &reading);

} // namespace temperd
