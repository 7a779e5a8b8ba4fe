#pragma once

#include "StatusSnapshot.h"

namespace temperd {

class ReadingStore;
class Source;

// Gathers a snapshot from the running parts; what the HTTP side reads, called from its
// threads. Nothing here takes a lock the answering thread holds for more than a copy.
class StatusReport {
public:
    StatusReport(const ReadingStore &store, const SourcePoller &poller, const UdpResponder &responder,
                 const HistoryStore &history, const Source &source, int keepDays);

    StatusSnapshot Collect(std::time_t now) const;

    // The readings from hours before now to now in at most `most` spans.
    std::vector<HistorySpan> Curve(std::time_t now, int hours, int most) const;

    int KeepDays() const { return m_keepDays; }

private:
    const ReadingStore &m_store;
    const SourcePoller &m_poller;
    const UdpResponder &m_responder;
    const HistoryStore &m_history;
    const Source &m_source;
    const std::string m_sourceName;
    const int m_keepDays;
};

} // namespace temperd
