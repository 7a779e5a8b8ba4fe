#include "QtNotificationSink.h"

#include "QtMessageQueue.h"

#include <atomic>

namespace {
std::atomic<int32_t> nextSinkId{1};
}

QtNotificationSink::QtNotificationSink() : id_(nextSinkId++), queue_(std::make_shared<QtMessageQueue>(this)) {}

QtNotificationSink::~QtNotificationSink()
{
    // Records still queued are dropped with the sink, as with a destroyed window.
    queue_->detach();
}

std::shared_ptr<socklayer::IMessagePoster> QtNotificationSink::poster() { return queue_; }

socklayer::MessageHandler QtNotificationSink::setHandler(socklayer::MessageHandler handler)
{
    std::swap(handler_, handler);
    return handler;
}

void QtNotificationSink::deliver(const socklayer::Message &message)
{
    // Without a handler the sink's own handling drops the record. The copy keeps
    // the handler alive if it destroys this sink.
    const socklayer::MessageHandler handler = handler_;
    if (!handler)
        return;
    try {
        handler(message);
    } catch (...) {
        // Nothing may unwind into the event loop.
    }
}
