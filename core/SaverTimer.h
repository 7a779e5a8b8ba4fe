#pragma once

#include <functional>

// One timer of the saver's timer array, seen the way the tick logic uses it: an interval,
// an Enabled switch and a handler. Enabling a stopped timer starts a full interval;
// enabling a running one changes nothing, so "disable, set the interval, enable" is how
// the logic restarts one. The window uses a Qt timer behind it, the tests a fake clock.
class SaverTimer {
public:
    virtual ~SaverTimer() = default;

    virtual void SetInterval(int milliseconds) = 0;
    virtual int Interval() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;

    // Runs on every expiry while the timer is enabled.
    std::function<void()> onTimer;
};
