#pragma once

// Entry to the Qt bridge for code that must not see Qt headers.

#include "EventLoop.h"

#include <memory>

namespace qtbridge {

// The event loop of the calling (UI) thread; a QCoreApplication must exist.
std::shared_ptr<socklayer::IEventLoop> CreateEventLoop();

// Makes the socket dispatcher run on Qt's loop unless a loop was chosen already. Qt
// programs call it before their first socket or look-up: the dispatcher's own default
// is the platform's loop, which a Qt program never runs.
void UseQtEventLoop();

} // namespace qtbridge
