#pragma once

// Whether a screen-saver host already runs in this user's session: xscreensaver,
// mate-screensaver or xfce4-screensaver start Nivalis themselves when it is their saver,
// and a second starter would show it twice or fight them over the screen.

#include <string>

namespace idlewatch {

// The running host's program name, or empty. Looks at the processes of the user in
// procRoot (/proc) whose uid is given.
std::string RunningSaverHost(const std::string &procRoot, unsigned uid);

} // namespace idlewatch
