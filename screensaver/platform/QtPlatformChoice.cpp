#include "QtPlatformChoice.h"

namespace qtplatform {

std::string Choose(const commandline::Options &options, const Session &session)
{
    if (!session.qtQpaPlatform.empty())
        return session.qtQpaPlatform;
    if (options.mode == commandline::RunMode::Preview || options.hostRun)
        return "xcb";
    const bool wayland = !session.waylandDisplay.empty() || session.sessionType == "wayland";
    if (!wayland)
        return "xcb";
    return session.x11Display.empty() ? "wayland" : "wayland;xcb";
}

bool IsWayland(const std::string &platformName)
{
    // "wayland", and "wayland-egl" and the like where a user names a variant.
    return platformName.rfind("wayland", 0) == 0;
}

} // namespace qtplatform
