#pragma once

#include "QueuedSink.h"

#include <memory>

// Marks the run of a descriptor notifier's callback on the UI thread. Queues that
// received their first record meanwhile are drained when the scope ends, which is back
// in the event loop, exactly where a posted event would have been delivered, but
// without waking the loop. Scopes nest when a handler that the callback called runs a
// loop of its own; the inner scope's end drains too, as that loop would deliver a
// posted event, and a handler waiting in it for what it posted is not left waiting.
class NotifierScope {
public:
    NotifierScope();
    NotifierScope(const NotifierScope &) = delete;
    NotifierScope &operator=(const NotifierScope &) = delete;
    ~NotifierScope();

    static bool Active();
    static void RequestDrain(std::shared_ptr<socklayer::QueuedSink::Queue> queue);
};
