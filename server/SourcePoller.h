#pragma once

#include "ReadingStore.h"
#include "Source.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace temperd {

// Reads the source every interval on a thread of its own and publishes good readings to
// the store; a failed read leaves the last good reading in place. It writes one log line
// when the source's health changes (first reading, failure, recovery), never one per read.
class SourcePoller {
public:
    using LogLine = std::function<void(const std::string &)>;

    SourcePoller(Source &source, ReadingStore &store, std::chrono::seconds interval, LogLine log);
    ~SourcePoller();
    SourcePoller(const SourcePoller &) = delete;
    SourcePoller &operator=(const SourcePoller &) = delete;

    void Start();
    void Stop();

    // One read and what follows from it; the thread runs this, tests call it directly.
    void ReadOnce(std::time_t now);

private:
    enum class Health { Unknown, Good, Failed };

    void Run();
    // Waits for the next interval, the source's descriptor or a stop; false on stop.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

    Source &m_source;
    ReadingStore &m_store;
    std::chrono::seconds m_interval;
    LogLine m_log;
    Health m_health = Health::Unknown;
    std::atomic<bool> m_stopping{false};
    int m_wakeFd = -1;
    std::thread m_thread;
};

} // namespace temperd
