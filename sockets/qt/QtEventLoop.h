#pragma once

#include "EventLoop.h"

// The socket layer's event loop on Qt's loop of the thread that created it.
class QtEventLoop : public socklayer::IEventLoop {
public:
    std::unique_ptr<socklayer::INotifier> watch(int fd, socklayer::WatchKind kind,
                                                std::function<void()> onReady) override;
    std::unique_ptr<socklayer::ITimer> startTimer(int milliseconds, std::function<void()> onTimeout) override;
    std::unique_ptr<socklayer::INotificationSink> createSink() override;
    void processEvents(int maxWaitMs) override;
};
