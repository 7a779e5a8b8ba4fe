#pragma once

// The notification sink of every loop: records posted from any thread wait here in
// arrival order and are handed, one at a time, to the current handler when the loop
// drains the sink. The loop learns that a drain is due through the wake callback,
// called by the post that made the queue non-empty, on the posting thread. Readiness
// found by the loop itself skips the queue (PostFromLoop) whenever that keeps the order:
// the queue is for look-up workers and for what a handler posts.

#include "EventLoop.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace socklayer {

class QueuedSink : public INotificationSink {
public:
    // What posters hold: it outlives the sink, and takes nothing once the sink is gone.
    class Queue : public IMessagePoster, public std::enable_shared_from_this<Queue> {
    public:
        bool Post(const Message &message) override;
        bool PostFromLoop(std::span<const Message> messages) override;
        // Hands the queued records to the sink one at a time until the queue is empty
        // or the sink is gone (a handler may destroy it). Loop thread only.
        void Drain();

    private:
        friend class QueuedSink;
        std::mutex m_mutex;
        std::deque<Message> m_records;
        QueuedSink *m_sink = nullptr;
        std::function<void(const std::shared_ptr<Queue> &)> m_wake;
    };

    explicit QueuedSink(std::function<void(const std::shared_ptr<Queue> &)> wake);
    QueuedSink(const QueuedSink &) = delete;
    QueuedSink &operator=(const QueuedSink &) = delete;
    ~QueuedSink() override;

    std::shared_ptr<IMessagePoster> Poster() override { return m_queue; }
    MessageHandler SetHandler(MessageHandler handler) override;
    int32_t Id() const override { return m_id; }

private:
    void Deliver(const Message &message);

    int32_t m_id;
    // Shared, so that a delivery keeps the handler alive without copying it, also when
    // the handler replaces itself or destroys the sink.
    std::shared_ptr<const MessageHandler> m_handler;
    std::shared_ptr<Queue> m_queue;
};

} // namespace socklayer
