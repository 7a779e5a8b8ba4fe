#include "DrainEvent.h"

DrainEvent::DrainEvent(std::shared_ptr<socklayer::QueuedSink::Queue> queue)
    : QEvent(EventType()), m_queue(std::move(queue))
{
}

QEvent::Type DrainEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
