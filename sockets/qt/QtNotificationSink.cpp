#include "QtNotificationSink.h"

#include "QtMessageQueue.h"

#include <atomic>

namespace {
std::atomic<int32_t> nextSinkId{1};
}

QtNotificationSink::QtNotificationSink() : m_id(nextSinkId++), m_queue(std::make_shared<QtMessageQueue>(this)) {}

QtNotificationSink::~QtNotificationSink()
{
    // Records still queued are dropped with the sink, as with a destroyed window.
    m_queue->Detach();
}

std::shared_ptr<socklayer::IMessagePoster> QtNotificationSink::Poster() { return m_queue; }

socklayer::MessageHandler QtNotificationSink::SetHandler(socklayer::MessageHandler handler)
{
    std::swap(m_handler, handler);
    return handler;
}

void QtNotificationSink::Deliver(const socklayer::Message &message)
{
    // Without a handler the sink's own handling drops the record. The copy keeps
    // the handler alive if it destroys this sink.
    const socklayer::MessageHandler handler = m_handler;
    if (!handler)
        return;
    try {
        handler(message);
    } catch (...) {
        // Nothing may unwind into the event loop.
    }
}
