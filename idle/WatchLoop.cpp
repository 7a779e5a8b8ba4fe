#include "WatchLoop.h"

#include "IIdleSource.h"
#include "SaverLauncher.h"

#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace idlewatch {

int RunWatch(IIdleSource &source, SaverLauncher &saver, int signalFd)
{
    for (;;) {
        const int timeout = source.PrepareWait();
        pollfd waits[3] = {{source.Descriptor(), POLLIN, 0}, {signalFd, POLLIN, 0}, {saver.Descriptor(), POLLIN, 0}};
        const nfds_t count = saver.Running() ? 3 : 2;
        const int ready = poll(waits, count, timeout);
        if (ready < 0 && errno != EINTR) {
            std::perror("nivalis-idle: poll");
            source.FinishWait(false);
            saver.Stop();
            return 1;
        }
        const bool readable = ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (!source.FinishWait(readable)) {
            std::fprintf(stderr, "nivalis-idle: the desktop session closed its connection\n");
            saver.Stop();
            return 1;
        }
        if (ready > 0 && waits[1].revents != 0) {
            signalfd_siginfo info{};
            if (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                saver.Stop();
                return 0;
            }
        }
        if (count == 3 && waits[2].revents != 0) {
            saver.Collect();
            if (!saver.Running())
                source.Restart();
        }
        if (source.TakeIdle() && !saver.Running()) {
            if (!saver.Start())
                source.Restart();
        }
    }
}

} // namespace idlewatch
