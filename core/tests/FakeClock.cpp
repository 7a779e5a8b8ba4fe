#include "FakeClock.h"

#include <algorithm>

std::unique_ptr<SaverTimer> FakeClock::CreateTimer() { return std::make_unique<FakeTimer>(*this); }

void FakeClock::Advance(std::int64_t milliseconds)
{
    const std::int64_t target = m_elapsed + milliseconds;
    for (;;) {
        FakeTimer *next = nullptr;
        for (FakeTimer *timer : m_timers) {
            if (timer->m_enabled && timer->m_due <= target && (!next || timer->m_due < next->m_due))
                next = timer;
        }
        if (!next)
            break;
        m_now = m_now.AddMilliseconds(next->m_due - m_elapsed);
        m_elapsed = next->m_due;
        next->m_due += std::max(next->m_interval, 1);
        if (next->onTimer)
            next->onTimer();
    }
    m_now = m_now.AddMilliseconds(target - m_elapsed);
    m_elapsed = target;
}

FakeTimer::FakeTimer(FakeClock &clock) : m_clock(clock) { m_clock.m_timers.push_back(this); }

FakeTimer::~FakeTimer()
{
    auto &timers = m_clock.m_timers;
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void FakeTimer::SetEnabled(bool enabled)
{
    if (enabled && !m_enabled)
        m_due = m_clock.m_elapsed + std::max(m_interval, 1);
    m_enabled = enabled;
}
