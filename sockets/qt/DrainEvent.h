#pragma once

#include <QEvent>
#include "QueuedSink.h"

#include <memory>

// Asks the UI thread's event loop to drain one notification queue.
class DrainEvent : public QEvent {
public:
    explicit DrainEvent(std::shared_ptr<socklayer::QueuedSink::Queue> queue);

    static QEvent::Type EventType();
    const std::shared_ptr<socklayer::QueuedSink::Queue> &Queue() const { return m_queue; }

private:
    std::shared_ptr<socklayer::QueuedSink::Queue> m_queue;
};
