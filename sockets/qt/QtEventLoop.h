#pragma once

#include "EventLoop.h"

// The socket layer's event loop on Qt's loop of the thread that created it.
class QtEventLoop : public socklayer::IEventLoop {
public:
    std::unique_ptr<socklayer::INotifier> Watch(int fd, socklayer::WatchKind kind,
                                                std::function<void()> onReady) override;
    std::unique_ptr<socklayer::ITimer> StartTimer(int milliseconds, std::function<void()> onTimeout) override;
    std::unique_ptr<socklayer::INotificationSink> CreateSink() override;
    void ProcessEvents(int maxWaitMs) override;
};
