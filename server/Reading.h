#pragma once

#include <ctime>

namespace temperd {

// One measurement: the temperature in degrees Celsius and the wall-clock moment it was
// taken. The moment travels with the value so that a source which stops delivering keeps
// its old timestamp and the saver's age display tells the truth.
struct Reading {
    double celsius = 0.0;
    std::time_t measuredAt = 0;
};

} // namespace temperd
