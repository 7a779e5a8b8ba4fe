#include "NotificationEvent.h"

NotificationEvent::NotificationEvent(const posixsock::Message &message) : QEvent(eventType()), message_(message) {}

QEvent::Type NotificationEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
