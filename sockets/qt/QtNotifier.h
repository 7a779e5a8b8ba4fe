#pragma once

#include "EventLoop.h"

#include <QSocketNotifier>
#include <functional>
#include <memory>

// A descriptor watch on QSocketNotifier.
class QtNotifier : public socklayer::INotifier {
public:
    QtNotifier(int fd, socklayer::WatchKind kind, std::function<void()> onReady);
    QtNotifier(const QtNotifier &) = delete;
    QtNotifier &operator=(const QtNotifier &) = delete;
    ~QtNotifier() override;

    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override;

private:
    // Owned, but deleted later: a watch is often destroyed from inside its own
    // notifier's activation (a handler closes the socket), and a QObject must not
    // be deleted while it emits.
    QSocketNotifier *m_notifier;
    // Shared with the running activation: the callback may destroy this object.
    std::shared_ptr<const std::function<void()>> m_onReady;
};
