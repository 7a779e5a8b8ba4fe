#pragma once

#include "QueuedSink.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace socklayer {

// The sinks of one platform loop that wait for a drain: posters on any thread add their
// queue, the loop's thread drains them. Shared with the posters, which may outlive the
// loop: a worker that posts late finds the list closed rather than freed memory.
class PendingQueues {
public:
    // wake runs on the posting thread, under the lock, when no wake-up is on its way to
    // the loop, and says whether it sent one.
    explicit PendingQueues(std::function<bool()> wake) : m_wake(std::move(wake)) {}
    PendingQueues(const PendingQueues &) = delete;
    PendingQueues &operator=(const PendingQueues &) = delete;

    // Adds a queue that has records.
    void Add(const std::shared_ptr<QueuedSink::Queue> &queue);
    // The loop has received its wake-up: the next Add sends another.
    void WakeTaken();
    // Whether a queue waits; read without the lock.
    bool Any() const { return m_any.load(std::memory_order_acquire); }
    // Drains the waiting queues, and those that come to wait meanwhile. Loop thread only.
    void DrainAll();
    // Add takes nothing from now on, and wakes nobody.
    void Close();

private:
    const std::function<bool()> m_wake;
    std::mutex m_mutex;
    std::vector<std::weak_ptr<QueuedSink::Queue>> m_pending;
    std::atomic<bool> m_any{false};
    bool m_open = true;
    bool m_wakeSent = false;
};

} // namespace socklayer
