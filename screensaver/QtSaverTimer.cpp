#include "QtSaverTimer.h"

QtSaverTimer::QtSaverTimer()
{
    m_timer.setInterval(1000);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (onTimer)
            onTimer();
    });
}

void QtSaverTimer::SetEnabled(bool enabled)
{
    if (enabled && !m_timer.isActive())
        m_timer.start();
    else if (!enabled)
        m_timer.stop();
}
