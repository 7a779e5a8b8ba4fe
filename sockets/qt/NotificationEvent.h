#pragma once

#include "posix/EventLoop.h"

#include <QEvent>

// One notification record travelling through Qt's posted-event queue, which keeps
// the order in which records were posted to one receiver.
class NotificationEvent : public QEvent {
public:
    explicit NotificationEvent(const posixsock::Message &message);

    static QEvent::Type eventType();
    const posixsock::Message &message() const { return message_; }

private:
    posixsock::Message message_;
};
