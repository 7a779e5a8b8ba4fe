#include "QtTimer.h"

#include <QTimer>

QtTimer::QtTimer(int milliseconds, std::function<void()> onTimeout)
    : m_timer(new QTimer), m_onTimeout(std::move(onTimeout))
{
    m_timer->setSingleShot(true);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
        // A copy, since the callback may destroy this object and the original with it.
        const std::function<void()> onTimeout = m_onTimeout;
        onTimeout();
    });
    m_timer->start(milliseconds);
}

QtTimer::~QtTimer()
{
    m_timer->stop();
    QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
    m_timer->deleteLater();
}
