/*
 * Gathers one StatusSnapshot per call from the reading store, poller, responder, history and
 * source it holds references to. It also cuts the history into evenly sized spans for a curve. The
 * source's description is taken once, at construction; everything else is read again on each
 * Collect.
 */
#include "StatusReport.h"

#include "ReadingStore.h"
#include "sources/Source.h"

#include <algorithm>

namespace temperd {

StatusReport::StatusReport(const ReadingStore &store, const SourcePoller &poller, const UdpResponder &responder,
                           const HistoryStore &history, const Source &source, int keepDays)
    : m_store(store), m_poller(poller), m_responder(responder), m_history(history), m_source(source),
      m_sourceName(source.Describe()), m_keepDays(keepDays)
{
}

StatusSnapshot StatusReport::Collect(std::time_t now) const
{
    StatusSnapshot snapshot;
    snapshot.now = now;
    snapshot.version = NIVALIS_VERSION;
    snapshot.source = m_sourceName;
    snapshot.link = m_source.Link();
    snapshot.latest = m_store.Latest();
    snapshot.health = m_poller.CurrentStatus();
    snapshot.requests = m_responder.CurrentCounters();
    snapshot.historyProblem = m_history.Problem();
    snapshot.keepDays = m_keepDays;
    snapshot.today =
        dayfigures::ExtremesOf(m_history.Points(dayfigures::LocalDayStart(now), dayfigures::NextLocalDayStart(now)));
    snapshot.trend = dayfigures::TrendOf(m_history.Points(now - 3600, now + 1), now);
    return snapshot;
}

std::vector<HistorySpan> StatusReport::Curve(std::time_t now, int hours, int most) const
{
    const std::time_t span = static_cast<std::time_t>(hours) * 3600;
    // Ceiling division keeps the spans at or under `most`. For example, 24 hours with 480 gives
    // 86400 / 480 = 180 s. The floor of 1 keeps the step positive when hours is 0.
    const std::time_t step = std::max<std::time_t>(1, (span + most - 1) / most);
    return m_history.Spans(now - span, now + 1, step);
}

} // namespace temperd
