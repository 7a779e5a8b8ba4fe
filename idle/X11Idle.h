#pragma once

// Idle periods of an X11 session without a saver host (i3, openbox): the screen-saver
// extension's idle time. The X server sends no event when a time of idleness is reached,
// so the watcher sleeps until the earliest moment it could be, and looks again: while the
// user works that is one wake-up per duration.

#include "IIdleSource.h"

#include <chrono>
#include <memory>
#include <string>

struct _XDisplay;

namespace idlewatch {

class X11Idle : public IIdleSource {
public:
    // Opens $DISPLAY; nothing and why not when there is no server or no extension.
    static std::unique_ptr<X11Idle> Connect(std::chrono::milliseconds after, std::string &why);
    ~X11Idle() override;
    X11Idle(const X11Idle &) = delete;
    X11Idle &operator=(const X11Idle &) = delete;

    int Descriptor() const override;
    int PrepareWait() override;
    bool FinishWait(bool readable) override;
    bool TakeIdle() override;
    void Restart() override;

private:
    X11Idle(_XDisplay *display, std::chrono::milliseconds after);
    // How long the user has been idle, counted at most from the last Restart().
    std::chrono::milliseconds Idle();

    _XDisplay *m_display;
    std::chrono::milliseconds m_after;
    std::chrono::steady_clock::time_point m_restarted;
    bool m_taken = false;
};

} // namespace idlewatch
