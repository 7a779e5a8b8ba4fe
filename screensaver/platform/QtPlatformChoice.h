#pragma once

#include "CommandLine.h"

#include <string>

// Which of Qt's window-system platforms a run of the saver takes, chosen before the
// application object exists. Drawing into another program's window is X11's alone, so
// the host runs (/p, -root, -window-id, $XSCREENSAVER_WINDOW) always take xcb, through
// XWayland on a Wayland desktop. Every other run on a Wayland desktop is a native Wayland
// client: an X11 window there sees input only while the compositor hands it to XWayland,
// and covers no output for sure.
namespace qtplatform {

// What the environment tells of the session, as the variables stand.
struct Session {
    std::string qtQpaPlatform;  // QT_QPA_PLATFORM: the user's own choice wins
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string sessionType;    // XDG_SESSION_TYPE
    std::string x11Display;     // DISPLAY
};

// The value for QT_QPA_PLATFORM. On Wayland X11 follows as Qt's fallback when an X
// display is there too, so a missing Wayland plugin or a socket that does not answer
// still gives a saver.
std::string Choose(const commandline::Options &options, const Session &session);

// The platform of the running application, by Qt's name for it, is a Wayland one.
bool IsWayland(const std::string &platformName);

} // namespace qtplatform
