#include "QtMessagePoster.h"

#include "NotificationEvent.h"

#include <QCoreApplication>

QtMessagePoster::QtMessagePoster(QObject *receiver) : receiver_(receiver) {}

bool QtMessagePoster::post(const posixsock::Message &message)
{
    // Held across postEvent so that the receiver cannot be deleted in between.
    std::lock_guard lock(mutex_);
    if (!receiver_)
        return false;
    QCoreApplication::postEvent(receiver_, new NotificationEvent(message));
    return true;
}

void QtMessagePoster::detach()
{
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}
