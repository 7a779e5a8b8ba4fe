#pragma once

#include "SaverTimer.h"

#include <QTimer>

// A saver timer on the Qt event loop.
class QtSaverTimer : public SaverTimer {
public:
    QtSaverTimer();

    void SetInterval(int milliseconds) override { m_timer.setInterval(milliseconds); }
    int Interval() const override { return m_timer.interval(); }
    void SetEnabled(bool enabled) override;
    bool Enabled() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
