#pragma once

#include "PageLanguage.h"
#include "StatusSnapshot.h"

#include <string>
#include <vector>

namespace temperd::statuspage {

// The Content-Security-Policy the page is served with: no scripts, nothing from elsewhere;
// its one style sheet is inline.
inline constexpr char kContentSecurityPolicy[] = "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; "
                                                 "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The whole page: the reading and its age, the source's health, the day's lowest and
// highest, the last hour's trend, the curve of `hours` hours from `curve` (spans of `step`
// seconds) and the savers' requests. Everything that comes from outside is escaped.
std::string Render(const StatusSnapshot &snapshot, const std::vector<HistorySpan> &curve, int hours, std::time_t step,
                   PageLanguage language);

} // namespace temperd::statuspage
