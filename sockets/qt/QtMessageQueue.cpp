#include "QtMessageQueue.h"

#include "DrainEvent.h"
#include "DrainPump.h"
#include "NotifierScope.h"
#include "QtNotificationSink.h"

#include <QCoreApplication>

QtMessageQueue::QtMessageQueue(QtNotificationSink *sink)
    : sink_(sink), pump_(DrainPump::forCurrentThread()), thread_(std::this_thread::get_id())
{
}

bool QtMessageQueue::post(const socklayer::Message &message)
{
    std::lock_guard lock(mutex_);
    if (!sink_)
        return false;
    queue_.push_back(message);
    // Whoever made the queue non-empty arranges the drain; later records ride along.
    if (queue_.size() == 1) {
        if (std::this_thread::get_id() == thread_ && NotifierScope::active())
            NotifierScope::requestDrain(shared_from_this());
        else
            QCoreApplication::postEvent(pump_, new DrainEvent(shared_from_this()));
    }
    return true;
}

void QtMessageQueue::detach()
{
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
    queue_.clear();
}

void QtMessageQueue::drain()
{
    const auto keepAlive = shared_from_this();
    while (true) {
        socklayer::Message message;
        QtNotificationSink *sink = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!sink_ || queue_.empty())
                return;
            message = queue_.front();
            queue_.pop_front();
            sink = sink_;
        }
        sink->deliver(message);
    }
}
