#pragma once

#include "SaverTimer.h"

#include "DateTime.h"

#include <memory>

// The time source and timer maker of the tick logic. The real one reads the wall clock
// and makes Qt timers; the tests drive a fake one by hand, so that seconds of polling and
// age messages run in microseconds and in a known order.
class SaverClock {
public:
    virtual ~SaverClock() = default;

    // The local wall clock.
    virtual DateTime Now() const = 0;
    // A new timer, disabled, interval 1000 ms.
    virtual std::unique_ptr<SaverTimer> CreateTimer() = 0;
};
