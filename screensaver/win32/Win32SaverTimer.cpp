#include "Win32SaverTimer.h"

#include "Win32SaverClock.h"

#include <algorithm>

Win32SaverTimer::Win32SaverTimer(Win32SaverClock &clock, HWND window, UINT_PTR id)
    : m_clock(clock), m_window(window), m_id(id)
{
}

Win32SaverTimer::~Win32SaverTimer()
{
    if (m_enabled)
        KillTimer(m_window, m_id);
    m_clock.Forget(m_id);
}

void Win32SaverTimer::SetInterval(int milliseconds)
{
    m_interval = milliseconds;
    if (m_enabled)
        Start();
}

void Win32SaverTimer::SetEnabled(bool enabled)
{
    if (enabled && !m_enabled) {
        m_enabled = true;
        Start();
    } else if (!enabled && m_enabled) {
        m_enabled = false;
        KillTimer(m_window, m_id);
    }
}

void Win32SaverTimer::Start()
{
    // SetTimer on an id that runs already starts it again with the new interval. Windows
    // raises anything below 10 ms to 10 ms itself; a negative interval would wrap round.
    SetTimer(m_window, m_id, static_cast<UINT>(std::max(m_interval, 0)), nullptr);
}

void Win32SaverTimer::Fire()
{
    // A WM_TIMER already queued when the timer was stopped must not count.
    if (m_enabled && onTimer)
        onTimer();
}
