#pragma once

#include "posix/EventLoop.h"

#include <QObject>
#include <memory>

class QtMessagePoster;

// The notification "window": a QObject on the UI thread that receives the posted
// records and hands each to its current handler.
class QtNotificationSink : public QObject, public posixsock::INotificationSink {
    Q_OBJECT

public:
    explicit QtNotificationSink(QObject *parent = nullptr);
    ~QtNotificationSink() override;

    std::shared_ptr<posixsock::IMessagePoster> poster() override;
    posixsock::MessageHandler setHandler(posixsock::MessageHandler handler) override;
    int32_t id() const override { return id_; }

protected:
    void customEvent(QEvent *event) override;

private:
    int32_t id_;
    std::shared_ptr<QtMessagePoster> poster_;
    posixsock::MessageHandler handler_;
};
