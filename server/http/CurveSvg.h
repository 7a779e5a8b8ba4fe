#pragma once

#include "history/HistoryStore.h"

#include <ctime>
#include <string>
#include <vector>

namespace temperd::curvesvg {

// The readings from `from` to `to` as an inline SVG: the mean of each span as a line, with
// its lowest and highest as a band, a °C axis and a local-time axis (24-hour clock for a
// span of up to two days, dates beyond). Gaps in the readings stay gaps. noData is the
// text shown when there is nothing to draw.
std::string Render(const std::vector<HistorySpan> &spans, std::time_t from, std::time_t to, std::time_t step,
                   const std::string &noData, const std::string &title);

} // namespace temperd::curvesvg
