#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>

// Serves the thread's messages, as the programs' loop does, until done() holds or the
// time is up; true when done() held.
inline bool PumpUntil(const std::function<bool()> &done, DWORD milliseconds)
{
    const ULONGLONG until = GetTickCount64() + milliseconds;
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until)
            return false;
        // Short slices: what done() waits for may be another process, which posts nothing.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(until - now, 20)),
                                  QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

inline void PumpFor(DWORD milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}
