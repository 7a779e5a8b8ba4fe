#pragma once

#include "Reading.h"
#include "SourcePoller.h"
#include "udp/UdpResponder.h"
#include "history/DayFigures.h"
#include "history/HistoryStore.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace temperd {

// Everything the page, the JSON and the metrics show, taken at one moment, so that one
// answer never mixes figures of two moments and the renderers are plain functions.
struct StatusSnapshot {
    std::time_t now = 0;
    std::string version;
    std::string source; // as named on the command line, never with a secret
    std::optional<Reading> latest;
    SourcePoller::Status health;
    std::optional<LinkStatus> link; // for a source that keeps a connection (MQTT)
    UdpResponder::Counters requests;
    std::string historyProblem; // empty when the history is written
    int keepDays = 30;
    dayfigures::Extremes today;
    dayfigures::Trend trend = dayfigures::Trend::Unknown;
};

} // namespace temperd
