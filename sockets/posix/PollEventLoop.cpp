#include "PollEventLoop.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <poll.h>
#include <unistd.h>

namespace socklayer {

namespace {

class PollNotifier : public INotifier {
public:
    explicit PollNotifier(std::shared_ptr<PollEventLoop::WatchEntry> watch) : m_watch(std::move(watch)) {}
    // The loop drops a dead watch on its next round; until then it is skipped, so the
    // descriptor may be closed right after.
    ~PollNotifier() override { m_watch->alive = false; }
    void SetEnabled(bool enabled) override { m_watch->enabled = enabled; }
    bool IsEnabled() const override { return m_watch->enabled; }

private:
    std::shared_ptr<PollEventLoop::WatchEntry> m_watch;
};

class PollTimer : public ITimer {
public:
    explicit PollTimer(std::shared_ptr<PollEventLoop::TimerEntry> timer) : m_timer(std::move(timer)) {}
    ~PollTimer() override { m_timer->alive = false; }

private:
    std::shared_ptr<PollEventLoop::TimerEntry> m_timer;
};

} // namespace

PollEventLoop::PollEventLoop()
{
    int ends[2] = {-1, -1};
    // Without the pipe a worker's post would wait for the next timeout or readiness;
    // the loop still works, only later.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = ends[0];
        m_wakeWrite = ends[1];
    }
    m_pending = std::make_shared<PendingQueues>([writeEnd = m_wakeWrite, thread = std::this_thread::get_id()] {
        // The loop's own thread is not waiting in poll() while it posts, and a loop that
        // is about to wait looks at the pending list first; only other threads need the
        // pipe.
        if (writeEnd < 0 || std::this_thread::get_id() == thread)
            return false;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
        return true;
    });
}

PollEventLoop::~PollEventLoop()
{
    // Once closed, no poster writes to the pipe any more.
    m_pending->Close();
    if (m_wakeRead >= 0) {
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
    }
}

std::unique_ptr<INotifier> PollEventLoop::Watch(int fd, WatchKind kind, std::function<void()> onReady)
{
    auto w = std::make_shared<WatchEntry>();
    w->fd = fd;
    w->kind = kind;
    w->onReady = std::move(onReady);
    m_watches.push_back(w);
    return std::make_unique<PollNotifier>(std::move(w));
}

std::unique_ptr<ITimer> PollEventLoop::StartTimer(int milliseconds, std::function<void()> onTimeout)
{
    auto t = std::make_shared<TimerEntry>();
    t->due = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    t->onTimeout = std::move(onTimeout);
    m_timers.push_back(t);
    return std::make_unique<PollTimer>(std::move(t));
}

std::unique_ptr<INotificationSink> PollEventLoop::CreateSink()
{
    std::weak_ptr<PendingQueues> pending = m_pending;
    return std::make_unique<QueuedSink>([pending](const std::shared_ptr<QueuedSink::Queue> &queue) {
        if (const auto p = pending.lock())
            p->Add(queue);
    });
}

int PollEventLoop::MsUntilNextTimer() const
{
    int wait = -1;
    const auto now = std::chrono::steady_clock::now();
    for (const auto &t : m_timers) {
        if (!t->alive)
            continue;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(t->due - now).count();
        const int ms = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
        wait = wait < 0 ? ms : std::min(wait, ms);
    }
    return wait;
}

void PollEventLoop::ProcessEvents(int maxWaitMs)
{
    // Work already waiting goes first, without sleeping.
    m_pending->DrainAll();
    std::erase_if(m_watches, [](const auto &w) { return !w->alive; });

    int wait = std::max(0, maxWaitMs);
    if (!m_timers.empty())
        if (const int timerWait = MsUntilNextTimer(); timerWait >= 0)
            wait = std::min(wait, timerWait);
    if (m_pending->Any())
        wait = 0;

    // The round's lists come from a small pool rather than fresh allocations; a
    // callback may run a nested round, which takes lists of its own.
    Round round = TakeRound();
    std::vector<pollfd> &fds = round.fds;
    std::vector<std::shared_ptr<WatchEntry>> &polled = round.polled;
    if (m_wakeRead >= 0)
        fds.push_back({m_wakeRead, POLLIN, 0});
    for (const auto &w : m_watches) {
        if (!w->enabled)
            continue;
        fds.push_back({w->fd, static_cast<short>(w->kind == WatchKind::Read ? POLLIN : POLLOUT), 0});
        polled.push_back(w);
    }
    const int ready = ::poll(fds.data(), fds.size(), wait);
    if (ready > 0) {
        size_t first = 0;
        if (m_wakeRead >= 0) {
            first = 1;
            if (fds[0].revents) {
                char bytes[64];
                while (::read(m_wakeRead, bytes, sizeof bytes) > 0) {
                }
                m_pending->WakeTaken();
            }
        }
        for (size_t i = first; i < fds.size(); ++i) {
            // An error or hang-up counts as ready: the callback's own call finds out what.
            if (fds[i].revents == 0)
                continue;
            const auto &w = polled[i - first];
            // An earlier callback of this round may have switched it off or dropped it.
            if (!w->alive || !w->enabled)
                continue;
            // polled holds the watch, and with it the callback, while the callback runs.
            w->onReady();
            m_pending->DrainAll();
        }
    }
    GiveBack(std::move(round));
    if (!m_timers.empty())
        RunDueTimers();
    m_pending->DrainAll();
}

PollEventLoop::Round PollEventLoop::TakeRound()
{
    if (m_spareRounds.empty())
        return {};
    Round round = std::move(m_spareRounds.back());
    m_spareRounds.pop_back();
    return round;
}

void PollEventLoop::GiveBack(Round round)
{
    round.fds.clear();
    round.polled.clear();
    m_spareRounds.push_back(std::move(round));
}

void PollEventLoop::RunDueTimers()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<TimerEntry>> due;
    for (const auto &t : m_timers)
        if (t->alive && t->due <= now)
            due.push_back(t);
    std::erase_if(m_timers, [&](const auto &t) { return !t->alive || t->due <= now; });
    for (const auto &t : due) {
        // A callback before it may have cancelled it.
        if (!t->alive)
            continue;
        t->alive = false;
        // due holds the timer, and with it the callback, while the callback runs.
        t->onTimeout();
        m_pending->DrainAll();
    }
}

std::shared_ptr<IEventLoop> CreatePlatformEventLoop() { return std::make_shared<PollEventLoop>(); }

} // namespace socklayer
