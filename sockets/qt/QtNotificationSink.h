#pragma once

#include "EventLoop.h"

#include <memory>

class QtMessageQueue;

// The notification "window": records posted to its queue are handed, one at a
// time and in arrival order, to its current handler on the UI thread.
class QtNotificationSink : public socklayer::INotificationSink {
public:
    QtNotificationSink();
    QtNotificationSink(const QtNotificationSink &) = delete;
    QtNotificationSink &operator=(const QtNotificationSink &) = delete;
    ~QtNotificationSink() override;

    std::shared_ptr<socklayer::IMessagePoster> Poster() override;
    socklayer::MessageHandler SetHandler(socklayer::MessageHandler handler) override;
    int32_t Id() const override { return m_id; }

    // Runs the handler for one record. The sink may be destroyed by the handler;
    // nothing of it is touched after the call.
    void Deliver(const socklayer::Message &message);

private:
    int32_t m_id;
    socklayer::MessageHandler m_handler;
    std::shared_ptr<QtMessageQueue> m_queue;
};
