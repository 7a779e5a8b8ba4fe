#pragma once

#include "SaverClock.h"

#include "DateTime.h"

#include <cstdint>

#include <vector>

class FakeTimer;

// A hand-driven clock: Advance moves time forward and fires every enabled timer that
// falls due on the way, in time order, one at a time, as the event loop would.
class FakeClock : public SaverClock {
public:
    explicit FakeClock(DateTime start) : m_now(start) {}

    DateTime Now() const override { return m_now; }
    std::unique_ptr<SaverTimer> CreateTimer() override;

    void Advance(std::int64_t milliseconds);
    // Milliseconds from the start of the test.
    std::int64_t Elapsed() const { return m_elapsed; }

private:
    friend class FakeTimer;
    DateTime m_now;
    std::int64_t m_elapsed = 0;
    std::vector<FakeTimer *> m_timers;
};

class FakeTimer : public SaverTimer {
public:
    explicit FakeTimer(FakeClock &clock);
    ~FakeTimer() override;

    void SetInterval(int milliseconds) override { m_interval = milliseconds; }
    int Interval() const override { return m_interval; }
    void SetEnabled(bool enabled) override;
    bool Enabled() const override { return m_enabled; }

private:
    friend class FakeClock;
    FakeClock &m_clock;
    int m_interval = 1000;
    bool m_enabled = false;
    std::int64_t m_due = 0;
};
