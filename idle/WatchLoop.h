#pragma once

// The watcher's one loop: waits on the idle source, the running saver and the signals
// that end the program, and starts the saver when the user has been idle long enough.

namespace idlewatch {

class IIdleSource;
class SaverLauncher;

// Runs until a termination signal read from signalFd (a signalfd), or until the session
// is gone; the saver is stopped either way. The program's exit status.
int RunWatch(IIdleSource &source, SaverLauncher &saver, int signalFd);

} // namespace idlewatch
