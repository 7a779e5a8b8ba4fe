#pragma once

#include "posix/EventLoop.h"

// The socket layer's event loop on Qt's loop of the thread that created it.
class QtEventLoop : public posixsock::IEventLoop {
public:
    std::unique_ptr<posixsock::INotifier> watch(int fd, posixsock::WatchKind kind,
                                                std::function<void()> onReady) override;
    std::unique_ptr<posixsock::ITimer> startTimer(int milliseconds, std::function<void()> onTimeout) override;
    std::unique_ptr<posixsock::INotificationSink> createSink() override;
};
