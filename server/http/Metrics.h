#pragma once

#include "StatusSnapshot.h"

#include <string>

namespace temperd::metrics {

// The snapshot in Prometheus' text exposition format (version 0.0.4).
std::string Render(const StatusSnapshot &snapshot);

} // namespace temperd::metrics
