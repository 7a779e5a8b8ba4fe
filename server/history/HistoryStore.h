#pragma once

#include "Reading.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace temperd {

// One reading as the history keeps it.
struct HistoryPoint {
    std::time_t at = 0;
    double celsius = 0.0;
};

// Readings of one stretch of time taken together, for curves of long spans.
struct HistorySpan {
    std::time_t from = 0; // the span's start; it lasts the step asked for
    double mean = 0.0;
    double lowest = 0.0;
    double highest = 0.0;
};

// Every reading the server took, in an SQLite database in the state folder. Readings are
// kept in memory as they come and written once a minute in one transaction (an SD card
// wears with every write), plus once more when the server stops. Whatever goes wrong with
// the file (locked, corrupt, read-only, disk full) is one log line and Problem() says it;
// the readings wait in memory and the next flush tries again, so nothing the answering side
// needs ever waits on the disk. All members may be called from any thread.
class HistoryStore {
public:
    using LogLine = std::function<void(const std::string &)>;

    // directory empty: no folder could be named, which Problem() says.
    HistoryStore(std::string directory, int keepDays, LogLine log);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    std::string DatabasePath() const;

    void Add(const Reading &reading);

    // Writes the readings that wait and drops those older than the kept days; opens the
    // database first if it is not open yet. now is the wall clock.
    void Flush(std::time_t now);

    // The readings with from <= at < to, oldest first, written or waiting.
    std::vector<HistoryPoint> Points(std::time_t from, std::time_t to) const;

    // The readings with from <= at < to in spans of step seconds, oldest first; spans
    // without readings are left out.
    std::vector<HistorySpan> Spans(std::time_t from, std::time_t to, std::time_t step) const;

    // What keeps readings from the file right now; empty when all is well.
    std::string Problem() const;

    std::size_t Waiting() const;

private:
    bool OpenLocked();
    void CloseLocked();
    bool WriteLocked(const std::vector<HistoryPoint> &points, std::time_t keepFrom);
    void SetProblemLocked(const std::string &problem);
    std::string SqliteError(const std::string &what) const;

    const std::string m_directory;
    const int m_keepDays;
    LogLine m_log;

    mutable std::mutex m_dbMutex; // the connection and the problem
    sqlite3 *m_db = nullptr;
    std::string m_problem;

    mutable std::mutex m_waitingMutex;
    std::vector<HistoryPoint> m_waiting;
};

} // namespace temperd
