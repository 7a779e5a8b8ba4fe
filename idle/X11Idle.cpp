#include "X11Idle.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>

namespace idlewatch {

std::unique_ptr<X11Idle> X11Idle::Connect(std::chrono::milliseconds after, std::string &why)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        why = "cannot open the X display";
        return nullptr;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        why = "the X server has no screen-saver extension";
        return nullptr;
    }
    return std::unique_ptr<X11Idle>(new X11Idle(display, after));
}

X11Idle::X11Idle(Display *display, std::chrono::milliseconds after)
    : m_display(display), m_after(after), m_restarted(std::chrono::steady_clock::now() - after)
{
}

X11Idle::~X11Idle() { XCloseDisplay(m_display); }

int X11Idle::Descriptor() const { return ConnectionNumber(m_display); }

std::chrono::milliseconds X11Idle::Idle()
{
    XScreenSaverInfo info{};
    XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), &info);
    const auto sinceRestart =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_restarted);
    return std::min(std::chrono::milliseconds(info.idle), sinceRestart);
}

int X11Idle::PrepareWait()
{
    const std::chrono::milliseconds idle = Idle();
    if (idle < m_after) {
        m_taken = false;
        return static_cast<int>((m_after - idle).count());
    }
    // Reached: nothing to wait for until the saver ends and Restart() starts a new period.
    return m_taken ? -1 : 0;
}

bool X11Idle::FinishWait(bool readable)
{
    // No events are asked for; reading what comes finds a closed connection, which
    // Xlib's I/O error handler reports and ends the program on.
    if (readable) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }
    return true;
}

bool X11Idle::TakeIdle()
{
    if (m_taken || Idle() < m_after)
        return false;
    m_taken = true;
    return true;
}

void X11Idle::Restart()
{
    m_restarted = std::chrono::steady_clock::now();
    m_taken = false;
}

} // namespace idlewatch
