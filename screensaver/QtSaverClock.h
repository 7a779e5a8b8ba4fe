#pragma once

#include "SaverClock.h"

// The wall clock and timers on the Qt event loop.
class QtSaverClock : public SaverClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<SaverTimer> CreateTimer() override;
};
