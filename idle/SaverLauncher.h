#pragma once

// Runs the saver program, one at a time, and tells when it ends. Linux only: the running
// saver is watched through a process descriptor (pidfd), which the watch loop polls with
// everything else instead of waking up to look.
//
// A saver that cannot start, crashes or is killed is reported on standard error (the
// journal, under systemd) with its first failure only: a broken installation does not
// fill the journal with one line per idle period. A run that ends well clears that, so a
// later failure is reported again.

#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

namespace idlewatch {

class SaverLauncher {
public:
    // argv[0] is a path, or a name looked up in $PATH.
    SaverLauncher(std::vector<std::string> argv, std::ostream &log);
    ~SaverLauncher();
    SaverLauncher(const SaverLauncher &) = delete;
    SaverLauncher &operator=(const SaverLauncher &) = delete;

    bool Running() const { return m_pid > 0; }
    // Starts the saver unless one runs. False when it could not be started.
    bool Start();
    // Readable once the running saver has ended; -1 while none runs.
    int Descriptor() const { return m_pidFd; }
    // Collects the saver once its descriptor is readable.
    void Collect();
    // Ends a running saver (SIGTERM, SIGKILL after a grace time) and collects it.
    void Stop();

private:
    void Ended(int status);
    void Failed(const std::string &what);

    std::vector<std::string> m_argv;
    std::ostream &m_log;
    pid_t m_pid = -1;
    int m_pidFd = -1;
    bool m_failing = false;
};

} // namespace idlewatch
