#pragma once

#include "SaverClock.h"

#include <windows.h>

#include <map>

class Win32SaverTimer;

// The wall clock and the timers of the Windows saver. The timers tick on a message-only
// window of the clock's own, served by whatever message loop runs on the thread.
class Win32SaverClock : public SaverClock {
public:
    explicit Win32SaverClock(HINSTANCE instance);
    ~Win32SaverClock() override;
    Win32SaverClock(const Win32SaverClock &) = delete;
    Win32SaverClock &operator=(const Win32SaverClock &) = delete;

    DateTime Now() const override;
    std::unique_ptr<SaverTimer> CreateTimer() override;

    // A timer going away: expiries still queued for its id find nobody.
    void Forget(UINT_PTR id) { m_timers.erase(id); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    UINT_PTR m_nextId = 1;
    std::map<UINT_PTR, Win32SaverTimer *> m_timers;
};
