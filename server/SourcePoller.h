#pragma once

#include "ReadingStore.h"
#include "sources/Source.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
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

    // How the source has fared since the start, for the status page.
    struct Status {
        bool up = false;            // the last read gave a reading
        std::time_t lastGoodAt = 0; // wall clock of the last good read; 0: none yet
        std::string lastError;
        std::time_t lastErrorAt = 0; // 0: no failed read yet
        unsigned long long goodReads = 0;
        unsigned long long failedReads = 0;
    };
    Status CurrentStatus() const;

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
    bool m_staleSaid = false; // the answered reading's age past an hour is in the log
    std::atomic<bool> m_stopping{false};
    int m_wakeFd = -1;
    mutable std::mutex m_statusMutex;
    Status m_status;
    std::thread m_thread;
};

} // namespace temperd
