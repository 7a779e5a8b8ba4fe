#pragma once

// The socket layer's own event loop on POSIX: poll(2) over the watched descriptors,
// one-shot timers, and notification sinks that other threads wake through a pipe.
// It runs only when its owner calls ProcessEvents(), on the thread that made it.
//
// Records posted on the loop's thread while a descriptor callback runs are delivered
// as soon as that callback returns, before the next descriptor is looked at, as the
// Qt loop does; the socket layer's event order relies on it.

#include "EventLoop.h"
#include "PendingQueues.h"

#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace socklayer {

class PollEventLoop : public IEventLoop, public std::enable_shared_from_this<PollEventLoop> {
public:
    PollEventLoop();
    PollEventLoop(const PollEventLoop &) = delete;
    PollEventLoop &operator=(const PollEventLoop &) = delete;
    ~PollEventLoop() override;

    std::unique_ptr<INotifier> Watch(int fd, WatchKind kind, std::function<void()> onReady) override;
    std::unique_ptr<ITimer> StartTimer(int milliseconds, std::function<void()> onTimeout) override;
    std::unique_ptr<INotificationSink> CreateSink() override;
    void ProcessEvents(int maxWaitMs) override;

    struct WatchEntry {
        int fd = -1;
        WatchKind kind = WatchKind::Read;
        bool enabled = false;
        bool alive = true;
        std::function<void()> onReady;
    };
    struct TimerEntry {
        std::chrono::steady_clock::time_point due;
        bool alive = true;
        std::function<void()> onTimeout;
    };

private:
    struct Round {
        std::vector<pollfd> fds;
        std::vector<std::shared_ptr<WatchEntry>> polled;
    };
    Round TakeRound();
    void GiveBack(Round round);

    void RunDueTimers();
    int MsUntilNextTimer() const;

    std::vector<std::shared_ptr<WatchEntry>> m_watches;
    std::vector<std::shared_ptr<TimerEntry>> m_timers;
    // The pipe that wakes a waiting poll when another thread posts.
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::shared_ptr<PendingQueues> m_pending;
    std::vector<Round> m_spareRounds;
};

} // namespace socklayer
