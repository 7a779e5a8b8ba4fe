#include "QtMessageQueue.h"

#include "DrainEvent.h"
#include "DrainPump.h"
#include "NotifierScope.h"
#include "QtNotificationSink.h"

#include <QCoreApplication>

QtMessageQueue::QtMessageQueue(QtNotificationSink *sink)
    : m_sink(sink), m_pump(DrainPump::ForCurrentThread()), m_thread(std::this_thread::get_id())
{
}

bool QtMessageQueue::Post(const socklayer::Message &message)
{
    std::lock_guard lock(m_mutex);
    if (!m_sink)
        return false;
    m_queue.push_back(message);
    // Whoever made the queue non-empty arranges the drain; later records ride along.
    if (m_queue.size() == 1) {
        if (std::this_thread::get_id() == m_thread && NotifierScope::Active())
            NotifierScope::RequestDrain(shared_from_this());
        else
            QCoreApplication::postEvent(m_pump, new DrainEvent(shared_from_this()));
    }
    return true;
}

void QtMessageQueue::Detach()
{
    std::lock_guard lock(m_mutex);
    m_sink = nullptr;
    m_queue.clear();
}

void QtMessageQueue::Drain()
{
    const auto keepAlive = shared_from_this();
    while (true) {
        socklayer::Message message;
        QtNotificationSink *sink = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (!m_sink || m_queue.empty())
                return;
            message = m_queue.front();
            m_queue.pop_front();
            sink = m_sink;
        }
        sink->Deliver(message);
    }
}
