#pragma once

#include "CoreQt.h"
#include "SaverClock.h"

#include <QDateTime>

// The wall clock and timers on the Qt event loop.
class QtSaverClock : public SaverClock {
public:
    DateTime Now() const override { return coreqt::ToCore(QDateTime::currentDateTime()); }
    std::unique_ptr<SaverTimer> CreateTimer() override;
};
