#include "DrainEvent.h"

DrainEvent::DrainEvent(std::shared_ptr<QtMessageQueue> queue) : QEvent(eventType()), m_queue(std::move(queue)) {}

QEvent::Type DrainEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
