#include "QtSaverClock.h"

#include "QtSaverTimer.h"

std::unique_ptr<SaverTimer> QtSaverClock::CreateTimer() { return std::make_unique<QtSaverTimer>(); }
