#pragma once

#include "SaverTimer.h"

#include <windows.h>

class Win32SaverClock;

// One timer of the saver's array on a Windows timer (SetTimer) of the clock's own
// message-only window, so that it keeps running inside every modal loop: the settings
// dialog's, a message box's. Setting the interval of a running timer starts it afresh,
// as the saver's timers always did.
class Win32SaverTimer : public SaverTimer {
public:
    Win32SaverTimer(Win32SaverClock &clock, HWND window, UINT_PTR id);
    ~Win32SaverTimer() override;
    Win32SaverTimer(const Win32SaverTimer &) = delete;
    Win32SaverTimer &operator=(const Win32SaverTimer &) = delete;

    void SetInterval(int milliseconds) override;
    int Interval() const override { return m_interval; }
    void SetEnabled(bool enabled) override;
    bool Enabled() const override { return m_enabled; }

    // One expiry, from the clock's window. The handler may destroy this timer.
    void Fire();

private:
    void Start();

    Win32SaverClock &m_clock;
    HWND m_window;
    UINT_PTR m_id;
    int m_interval = 1000;
    bool m_enabled = false;
};
