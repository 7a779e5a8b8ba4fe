#pragma once

#include <QRect>

#include <cstdint>
#include <optional>

struct _XDisplay;

// The saver's own connection to the X server, apart from Qt's: window look-ups and
// watches on windows the saver does not own, and the screen-saver extension, whose
// suspension the server lifts by itself when this connection closes with the process.
class X11Connection {
public:
    // Opens $DISPLAY; IsOpen() tells whether that worked.
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    _XDisplay *XDisplay() const { return m_display; }
    int FileDescriptor() const;

    std::uint32_t RootWindowId() const;
    // Position and size of a window; nothing when no such window exists.
    std::optional<QRect> WindowGeometry(std::uint32_t window) const;
    // Asks for the window's size changes and its destruction; false when it is gone.
    bool WatchStructure(std::uint32_t window) const;
    // Marks a window that is not mapped yet as one that task bars and pagers leave out
    // (_NET_WM_STATE_SKIP_TASKBAR, _SKIP_PAGER). Qt merges its own states into the same
    // property when it maps the window, so these stay. False when the window is gone.
    bool KeepOffTaskbar(std::uint32_t window) const;
    // The screen-saver extension's suspension, when the server has it.
    bool SuspendScreenSaver(bool suspend) const;

private:
    _XDisplay *m_display = nullptr;
};
