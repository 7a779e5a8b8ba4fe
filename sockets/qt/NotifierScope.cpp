#include "NotifierScope.h"

#include "QtMessageQueue.h"

#include <vector>

namespace {
thread_local int depth = 0;
thread_local std::vector<std::shared_ptr<QtMessageQueue>> pending;
} // namespace

NotifierScope::NotifierScope() { ++depth; }

NotifierScope::~NotifierScope()
{
    if (--depth > 0)
        return;
    std::vector<std::shared_ptr<QtMessageQueue>> queues;
    queues.swap(pending);
    for (const auto &queue : queues)
        queue->Drain();
}

bool NotifierScope::Active() { return depth > 0; }

void NotifierScope::RequestDrain(std::shared_ptr<QtMessageQueue> queue) { pending.push_back(std::move(queue)); }
