#include "QueuedSink.h"

#include <atomic>

namespace socklayer {

namespace {
std::atomic<int32_t> nextSinkId{1};
// Handlings running on this thread, nested ones included. While one runs, readiness
// goes through the queue: a handler must not be entered again from inside itself
// except by a loop it runs, and then in the order the queue gives.
thread_local int handlingDepth = 0;

class HandlingScope {
public:
    HandlingScope() { ++handlingDepth; }
    HandlingScope(const HandlingScope &) = delete;
    HandlingScope &operator=(const HandlingScope &) = delete;
    ~HandlingScope() { --handlingDepth; }
};
} // namespace

bool QueuedSink::Queue::Post(const Message &message)
{
    std::function<void(const std::shared_ptr<Queue> &)> wake;
    {
        std::lock_guard lock(m_mutex);
        if (!m_sink)
            return false;
        m_records.push_back(message);
        // Whoever made the queue non-empty asks for the drain; later records ride along.
        if (m_records.size() == 1)
            wake = m_wake;
    }
    if (wake)
        wake(shared_from_this());
    return true;
}

bool QueuedSink::Queue::PostFromLoop(std::span<const Message> messages)
{
    bool direct = false;
    std::function<void(const std::shared_ptr<Queue> &)> wake;
    {
        std::lock_guard lock(m_mutex);
        if (!m_sink)
            return false;
        direct = m_records.empty() && handlingDepth == 0;
        if (!direct) {
            if (m_records.empty() && !messages.empty())
                wake = m_wake;
            m_records.insert(m_records.end(), messages.begin(), messages.end());
        }
    }
    if (!direct) {
        if (wake)
            wake(shared_from_this());
        return true;
    }
    const auto keepAlive = shared_from_this();
    for (const Message &message : messages) {
        // A handler may destroy the sink; the rest of the records go with it, as with a
        // destroyed window. Only this thread sets m_sink, so it is read without the lock.
        if (!m_sink)
            break;
        m_sink->Deliver(message);
    }
    return true;
}

void QueuedSink::Queue::Drain()
{
    const auto keepAlive = shared_from_this();
    while (true) {
        Message message;
        QueuedSink *sink = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (!m_sink || m_records.empty())
                return;
            message = m_records.front();
            m_records.pop_front();
            sink = m_sink;
        }
        sink->Deliver(message);
    }
}

QueuedSink::QueuedSink(std::function<void(const std::shared_ptr<Queue> &)> wake)
    : m_id(nextSinkId++), m_queue(std::make_shared<Queue>())
{
    m_queue->m_sink = this;
    m_queue->m_wake = std::move(wake);
}

QueuedSink::~QueuedSink()
{
    // Records still queued are dropped with the sink, as with a destroyed window.
    std::lock_guard lock(m_queue->m_mutex);
    m_queue->m_sink = nullptr;
    m_queue->m_records.clear();
}

MessageHandler QueuedSink::SetHandler(MessageHandler handler)
{
    MessageHandler previous = m_handler ? *m_handler : MessageHandler();
    m_handler = handler ? std::make_shared<const MessageHandler>(std::move(handler)) : nullptr;
    return previous;
}

void QueuedSink::Deliver(const Message &message)
{
    // Without a handler the sink's own handling drops the record. The shared pointer
    // keeps the handler alive if it destroys this sink.
    const std::shared_ptr<const MessageHandler> handler = m_handler;
    if (!handler || !*handler)
        return;
    try {
        const HandlingScope scope;
        (*handler)(message);
    } catch (...) {
        // Nothing may unwind into the event loop.
    }
}

} // namespace socklayer
