#pragma once

#include <memory>

class QtMessageQueue;

// Marks the run of a descriptor notifier's callback on the UI thread. Queues that
// received their first record meanwhile are drained when the outermost scope ends,
// which is back in the event loop, exactly where a posted event would have been
// delivered, but without waking the loop.
class NotifierScope {
public:
    NotifierScope();
    NotifierScope(const NotifierScope &) = delete;
    NotifierScope &operator=(const NotifierScope &) = delete;
    ~NotifierScope();

    static bool Active();
    static void RequestDrain(std::shared_ptr<QtMessageQueue> queue);
};
