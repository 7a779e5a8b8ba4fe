#include "BoundedTaskQueue.h"

namespace temperd {

BoundedTaskQueue::BoundedTaskQueue(std::size_t threads, std::size_t waiting) : m_most(waiting)
{
    for (std::size_t i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Work(); });
}

BoundedTaskQueue::~BoundedTaskQueue() { shutdown(); }

void BoundedTaskQueue::enqueue(std::function<void()> task)
{
    std::unique_lock lock(m_mutex);
    // Every task owns an accepted connection that only running it closes, so a task is
    // never dropped: the accepting thread waits for room instead.
    m_changed.wait(lock, [this] { return m_tasks.size() < m_most || m_stopping; });
    m_tasks.push_back(std::move(task));
    m_changed.notify_all();
}

void BoundedTaskQueue::shutdown()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void BoundedTaskQueue::Work()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_tasks.empty() || m_stopping; });
            // On a stop the queued connections are still served (each within the read
            // timeout), as they must be closed anyway.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        m_changed.notify_all();
        task();
    }
}

} // namespace temperd
