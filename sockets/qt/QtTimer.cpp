#include "QtTimer.h"

#include <QTimer>

QtTimer::QtTimer(int milliseconds, std::function<void()> onTimeout)
    : timer_(new QTimer), onTimeout_(std::move(onTimeout))
{
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
        // A copy, since the callback may destroy this object and the original with it.
        const std::function<void()> onTimeout = onTimeout_;
        onTimeout();
    });
    timer_->start(milliseconds);
}

QtTimer::~QtTimer()
{
    timer_->stop();
    QObject::disconnect(timer_, nullptr, nullptr, nullptr);
    timer_->deleteLater();
}
