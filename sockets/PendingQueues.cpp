#include "PendingQueues.h"

namespace socklayer {

void PendingQueues::Add(const std::shared_ptr<QueuedSink::Queue> &queue)
{
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return;
    m_pending.push_back(queue);
    m_any.store(true, std::memory_order_release);
    if (!m_wakeSent)
        m_wakeSent = m_wake();
}

void PendingQueues::WakeTaken()
{
    std::lock_guard lock(m_mutex);
    m_wakeSent = false;
}

void PendingQueues::DrainAll()
{
    while (Any()) {
        std::vector<std::weak_ptr<QueuedSink::Queue>> pending;
        {
            std::lock_guard lock(m_mutex);
            pending.swap(m_pending);
            m_any.store(false, std::memory_order_release);
        }
        for (const auto &q : pending)
            if (const auto queue = q.lock())
                queue->Drain();
    }
}

void PendingQueues::Close()
{
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_pending.clear();
    m_any.store(false, std::memory_order_release);
}

} // namespace socklayer
