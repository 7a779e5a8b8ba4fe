/*
 * Turns a status snapshot, or a list of history spans, into the JSON body of the reading or
 * history answer using nlohmann::json. Absent values become null and times become ISO 8601 text
 * through timetext::Iso8601. Each body ends with a newline.
 */
#include "ApiJson.h"

#include "TimeText.h"

#include <nlohmann/json.hpp>

namespace temperd::apijson {

namespace {

// A time of 0 is written as null rather than as the epoch.
nlohmann::json Moment(std::time_t t) { return t == 0 ? nlohmann::json() : nlohmann::json(timetext::Iso8601(t)); }

nlohmann::json Point(const std::optional<HistoryPoint> &point)
{
    if (!point)
        return nullptr;
    return {{"celsius", point->celsius}, {"at", timetext::Iso8601(point->at)}};
}

// Unknown has no name, and Reading writes it as null.
const char *TrendName(dayfigures::Trend trend)
{
    switch (trend) {
    case dayfigures::Trend::Rising: return "rising";
    case dayfigures::Trend::Falling: return "falling";
    case dayfigures::Trend::Steady: return "steady";
    case dayfigures::Trend::Unknown: break;
    }
    return nullptr;
}

} // namespace

std::string Reading(const StatusSnapshot &s)
{
    nlohmann::json json;
    json["celsius"] = s.latest ? nlohmann::json(s.latest->celsius) : nlohmann::json();
    json["measuredAt"] = s.latest ? Moment(s.latest->measuredAt) : nlohmann::json();
    // Seconds since the reading was taken, by the snapshot's clock: now 1000 and measuredAt 990
    // give 10.
    json["ageSeconds"] = s.latest ? nlohmann::json(s.now - s.latest->measuredAt) : nlohmann::json();
    json["source"] = {{"name", s.source},
                      {"up", s.health.up},
                      {"lastGoodAt", Moment(s.health.lastGoodAt)},
                      {"lastError", s.health.lastError.empty() ? nlohmann::json() : nlohmann::json(s.health.lastError)},
                      {"lastErrorAt", Moment(s.health.lastErrorAt)}};
    // The connection object appears only when the snapshot has a link; retryAt is null while
    // connected.
    if (s.link)
        json["source"]["connection"] = {{"connected", s.link->connected},
                                        {"since", Moment(s.link->since)},
                                        {"retryAt", s.link->connected ? nlohmann::json() : Moment(s.link->retryAt)}};
    json["today"] = {{"lowest", Point(s.today.lowest)}, {"highest", Point(s.today.highest)}};
    const char *trend = TrendName(s.trend);
    json["lastHourTrend"] = trend ? nlohmann::json(trend) : nlohmann::json();
    json["requests"] = {{"answered", s.requests.answered},
                        {"rateLimited", s.requests.rateLimited},
                        {"malformed", s.requests.malformed}};
    // ok is true exactly when the store names no problem, and problem is null in that case.
    json["history"] = {{"ok", s.historyProblem.empty()},
                       {"problem", s.historyProblem.empty() ? nlohmann::json() : nlohmann::json(s.historyProblem)}};
    json["version"] = s.version;
    // Invalid UTF-8 in a source's error text must not end the answer.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Each span becomes one point stamped with its start, and its celsius is the span's mean. Spans
// from HistoryStore::Spans leave out steps without readings, so consecutive points can be more
// than stepSeconds apart.
std::string History(const std::vector<HistorySpan> &spans, std::time_t from, std::time_t to, std::time_t stepSeconds)
{
    nlohmann::json points = nlohmann::json::array();
    for (const HistorySpan &span : spans)
        points.push_back({{"at", timetext::Iso8601(span.from)},
                          {"celsius", span.mean},
                          {"lowest", span.lowest},
                          {"highest", span.highest}});
    const nlohmann::json json = {{"from", timetext::Iso8601(from)},
                                 {"to", timetext::Iso8601(to)},
                                 {"stepSeconds", stepSeconds},
                                 {"points", std::move(points)}};
    // Compact, one-line output like Reading's.
    return json.dump() + "\n";
}

} // namespace temperd::apijson
