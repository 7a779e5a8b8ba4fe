#include "NotifierScope.h"

#include <vector>

namespace {
thread_local int depth = 0;
thread_local std::vector<std::shared_ptr<socklayer::QueuedSink::Queue>> pending;
} // namespace

NotifierScope::NotifierScope() { ++depth; }

NotifierScope::~NotifierScope()
{
    --depth;
    std::vector<std::shared_ptr<socklayer::QueuedSink::Queue>> queues;
    queues.swap(pending);
    for (const auto &queue : queues)
        queue->Drain();
}

bool NotifierScope::Active() { return depth > 0; }

void NotifierScope::RequestDrain(std::shared_ptr<socklayer::QueuedSink::Queue> queue)
{
    pending.push_back(std::move(queue));
}
