#pragma once

#include "StatusSnapshot.h"

#include <string>
#include <vector>

namespace temperd::apijson {

// /api/v1/reading: the reading, its age, the source's health and the day's figures.
std::string Reading(const StatusSnapshot &snapshot);

// /api/v1/history: the readings of the span, each point the mean of stepSeconds (1 when
// every reading is its own point) with that step's lowest and highest.
std::string History(const std::vector<HistorySpan> &spans, std::time_t from, std::time_t to, std::time_t stepSeconds);

} // namespace temperd::apijson
