#pragma once

#include "posix/EventLoop.h"

#include <QSocketNotifier>
#include <functional>

// A descriptor watch on QSocketNotifier.
class QtNotifier : public posixsock::INotifier {
public:
    QtNotifier(int fd, posixsock::WatchKind kind, std::function<void()> onReady);

    void setEnabled(bool enabled) override;
    bool isEnabled() const override;

private:
    QSocketNotifier notifier_;
    std::function<void()> onReady_;
};
