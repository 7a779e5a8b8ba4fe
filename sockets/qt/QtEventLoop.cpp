#include "QtEventLoop.h"

#include "EventLoopFactory.h"
#include "QtNotificationSink.h"
#include "QtNotifier.h"
#include "QtTimer.h"

std::unique_ptr<posixsock::INotifier> QtEventLoop::watch(int fd, posixsock::WatchKind kind,
                                                         std::function<void()> onReady)
{
    return std::make_unique<QtNotifier>(fd, kind, std::move(onReady));
}

std::unique_ptr<posixsock::ITimer> QtEventLoop::startTimer(int milliseconds, std::function<void()> onTimeout)
{
    return std::make_unique<QtTimer>(milliseconds, std::move(onTimeout));
}

std::unique_ptr<posixsock::INotificationSink> QtEventLoop::createSink()
{
    return std::make_unique<QtNotificationSink>();
}

namespace qtbridge {

std::shared_ptr<posixsock::IEventLoop> CreateEventLoop() { return std::make_shared<QtEventLoop>(); }

} // namespace qtbridge
