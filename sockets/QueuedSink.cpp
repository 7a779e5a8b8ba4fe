#include "QueuedSink.h"

#include <atomic>

namespace socklayer {

namespace {
std::atomic<int32_t> nextSinkId{1};
}

bool QueuedSink::Queue::post(const Message &message)
{
    std::function<void(const std::shared_ptr<Queue> &)> wake;
    {
        std::lock_guard lock(mutex_);
        if (!sink_)
            return false;
        records_.push_back(message);
        // Whoever made the queue non-empty asks for the drain; later records ride along.
        if (records_.size() == 1)
            wake = wake_;
    }
    if (wake)
        wake(shared_from_this());
    return true;
}

void QueuedSink::Queue::drain()
{
    const auto keepAlive = shared_from_this();
    while (true) {
        Message message;
        QueuedSink *sink = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!sink_ || records_.empty())
                return;
            message = records_.front();
            records_.pop_front();
            sink = sink_;
        }
        sink->deliver(message);
    }
}

QueuedSink::QueuedSink(std::function<void(const std::shared_ptr<Queue> &)> wake)
    : id_(nextSinkId++), queue_(std::make_shared<Queue>())
{
    queue_->sink_ = this;
    queue_->wake_ = std::move(wake);
}

QueuedSink::~QueuedSink()
{
    // Records still queued are dropped with the sink, as with a destroyed window.
    std::lock_guard lock(queue_->mutex_);
    queue_->sink_ = nullptr;
    queue_->records_.clear();
}

MessageHandler QueuedSink::setHandler(MessageHandler handler)
{
    std::swap(handler_, handler);
    return handler;
}

void QueuedSink::deliver(const Message &message)
{
    // Without a handler the sink's own handling drops the record. The copy keeps the
    // handler alive if it destroys this sink.
    const MessageHandler handler = handler_;
    if (!handler)
        return;
    try {
        handler(message);
    } catch (...) {
        // Nothing may unwind into the event loop.
    }
}

} // namespace socklayer
