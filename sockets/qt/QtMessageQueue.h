#pragma once

#include "EventLoop.h"

#include <QObject>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QtNotificationSink;

// The records posted to one notification sink, in arrival order, and the posting
// end that the socket layer and the look-up workers hold. It may outlive the sink:
// once detached it takes nothing more.
//
// A record posted on the UI thread from inside a descriptor notifier is delivered
// as soon as that notifier returns to the event loop, without a wake-up of the
// loop; any other record makes the loop drain the queue through a posted event.
// Either way delivery happens from the event loop, never from inside Post().
class QtMessageQueue : public socklayer::IMessagePoster, public std::enable_shared_from_this<QtMessageQueue> {
public:
    explicit QtMessageQueue(QtNotificationSink *sink);

    bool Post(const socklayer::Message &message) override;
    void Detach();
    // Hands the queued records to the sink one at a time until the queue is empty
    // or the sink is gone (a handler may destroy it). UI thread only.
    void Drain();

private:
    std::mutex m_mutex;
    std::deque<socklayer::Message> m_queue;
    QtNotificationSink *m_sink;
    QObject *m_pump;
    std::thread::id m_thread;
};
