#pragma once

#include <cstdint>

class X11Connection;

// The system's "a screen saver is running" state while the saver runs full screen: the
// X screen-saver extension's suspension, and an Inhibit on the session's
// org.freedesktop.ScreenSaver service where a session bus answers. Both are lifted by
// their servers when the process dies, whatever way it ends.
class ScreenSaverFlag {
public:
    explicit ScreenSaverFlag(X11Connection &connection);

    // Inactive: suspend the system's own saver and blanking; active: give them back.
    void SetActive(bool active);

private:
    void Inhibit();
    void UnInhibit();

    X11Connection &m_connection;
    std::uint32_t m_cookie = 0;
    bool m_inhibited = false;
};
