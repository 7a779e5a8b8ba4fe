#pragma once

#include "EventLoop.h"

#include <functional>

class QTimer;

// A one-shot timer on QTimer.
class QtTimer : public socklayer::ITimer {
public:
    QtTimer(int milliseconds, std::function<void()> onTimeout);
    QtTimer(const QtTimer &) = delete;
    QtTimer &operator=(const QtTimer &) = delete;
    ~QtTimer() override;

private:
    // Owned, but deleted later: the owner may destroy this object from inside the
    // callback, and a QObject must not be deleted while it emits.
    QTimer *m_timer;
    std::function<void()> m_onTimeout;
};
