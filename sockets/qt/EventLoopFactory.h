#pragma once

// Entry to the Qt bridge for code that must not see Qt headers.

#include "posix/EventLoop.h"

#include <memory>

namespace qtbridge {

// The event loop of the calling (UI) thread; a QCoreApplication must exist.
std::shared_ptr<posixsock::IEventLoop> CreateEventLoop();

} // namespace qtbridge
