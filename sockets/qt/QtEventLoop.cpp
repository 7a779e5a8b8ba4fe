#include "QtEventLoop.h"

#include "EventLoopFactory.h"
#include "QtNotificationSink.h"
#include "QtNotifier.h"
#include "QtTimer.h"
#include "modSocketDriver.h"

#include <QCoreApplication>
#include <QEventLoop>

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
    return std::make_unique<QtNotificationSink>();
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
