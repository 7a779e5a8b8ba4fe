#include "QtEventLoop.h"

#include "EventLoopFactory.h"
#include "QtNotificationSink.h"
#include "QtNotifier.h"

std::unique_ptr<posixsock::INotifier> QtEventLoop::watch(int fd, posixsock::WatchKind kind,
                                                         std::function<void()> onReady)
{
    return std::make_unique<QtNotifier>(fd, kind, std::move(onReady));
}

std::unique_ptr<posixsock::INotificationSink> QtEventLoop::createSink()
{
    return std::make_unique<QtNotificationSink>();
}

namespace qtbridge {

std::shared_ptr<posixsock::IEventLoop> CreateEventLoop() { return std::make_shared<QtEventLoop>(); }

} // namespace qtbridge
