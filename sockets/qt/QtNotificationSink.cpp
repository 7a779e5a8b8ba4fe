#include "QtNotificationSink.h"

#include "NotificationEvent.h"
#include "QtMessagePoster.h"

#include <QCoreApplication>
#include <atomic>

namespace {
std::atomic<int32_t> nextSinkId{1};
}

QtNotificationSink::QtNotificationSink(QObject *parent)
    : QObject(parent), id_(nextSinkId++), poster_(std::make_shared<QtMessagePoster>(this))
{
}

QtNotificationSink::~QtNotificationSink()
{
    poster_->detach();
    // Records still queued for this receiver are dropped with it.
    QCoreApplication::removePostedEvents(this, NotificationEvent::eventType());
}

std::shared_ptr<posixsock::IMessagePoster> QtNotificationSink::poster() { return poster_; }

posixsock::MessageHandler QtNotificationSink::setHandler(posixsock::MessageHandler handler)
{
    std::swap(handler_, handler);
    return handler;
}

void QtNotificationSink::customEvent(QEvent *event)
{
    if (event->type() != NotificationEvent::eventType()) {
        QObject::customEvent(event);
        return;
    }
    // Without a handler the sink's own handling drops the record.
    if (handler_)
        handler_(static_cast<NotificationEvent *>(event)->message());
}
