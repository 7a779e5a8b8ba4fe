#pragma once

#include <QEvent>
#include <memory>

class QtMessageQueue;

// Asks the UI thread's event loop to drain one notification queue.
class DrainEvent : public QEvent {
public:
    explicit DrainEvent(std::shared_ptr<QtMessageQueue> queue);

    static QEvent::Type EventType();
    const std::shared_ptr<QtMessageQueue> &Queue() const { return m_queue; }

private:
    std::shared_ptr<QtMessageQueue> m_queue;
};
