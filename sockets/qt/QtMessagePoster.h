#pragma once

#include "posix/EventLoop.h"

#include <QObject>
#include <mutex>

// Posting end of a Qt notification sink, safe from any thread. The sink detaches
// it when it goes, so a look-up worker that finishes later posts into nothing.
class QtMessagePoster : public posixsock::IMessagePoster {
public:
    explicit QtMessagePoster(QObject *receiver);

    bool post(const posixsock::Message &message) override;
    void detach();

private:
    std::mutex mutex_;
    QObject *receiver_;
};
