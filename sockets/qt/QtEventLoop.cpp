#include "QtEventLoop.h"

#include "DrainEvent.h"
#include "DrainPump.h"
#include "EventLoopFactory.h"
#include "NotifierScope.h"
#include "QtNotifier.h"
#include "QtTimer.h"
#include "modSocketDriver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <thread>

std::unique_ptr<socklayer::INotifier> QtEventLoop::Watch(int fd, socklayer::WatchKind kind,
                                                         std::function<void()> onReady)
{
    return std::make_unique<QtNotifier>(fd, kind, std::move(onReady));
}

std::unique_ptr<socklayer::ITimer> QtEventLoop::StartTimer(int milliseconds, std::function<void()> onTimeout)
{
    return std::make_unique<QtTimer>(milliseconds, std::move(onTimeout));
}

std::unique_ptr<socklayer::INotificationSink> QtEventLoop::CreateSink()
{
    // A record posted on the UI thread from inside a descriptor notifier is delivered as
    // soon as that notifier returns to the event loop, without a wake-up of the loop;
    // any other record makes the loop drain the queue through a posted event. Either
    // way delivery happens from the event loop, never from inside the post.
    return std::make_unique<socklayer::QueuedSink>(
        [pump = DrainPump::ForCurrentThread(),
         thread = std::this_thread::get_id()](const std::shared_ptr<socklayer::QueuedSink::Queue> &queue) {
            if (std::this_thread::get_id() == thread && NotifierScope::Active())
                NotifierScope::RequestDrain(queue);
            else
                QCoreApplication::postEvent(pump, new DrainEvent(queue));
        });
}

void QtEventLoop::ProcessEvents(int maxWaitMs) { QCoreApplication::processEvents(QEventLoop::AllEvents, maxWaitMs); }

namespace qtbridge {

std::shared_ptr<socklayer::IEventLoop> CreateEventLoop() { return std::make_shared<QtEventLoop>(); }

void UseQtEventLoop()
{
    if (!modSocketDriver::HasEventLoop())
        modSocketDriver::SetEventLoop(CreateEventLoop());
}

} // namespace qtbridge
