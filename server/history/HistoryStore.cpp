#include "HistoryStore.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sqlite3.h>

namespace temperd {

namespace {

// Readings held in memory while the file cannot take them: about eleven days at one
// reading every 10 s, a little over 1.5 MB. Past that the oldest go, so a server whose disk
// stays broken cannot run out of memory.
constexpr std::size_t kMostWaiting = 100000;

// A statement that is finalized whatever happens.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql)
    {
        m_ok = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool Ok() const { return m_ok; }
    sqlite3_stmt *operator*() const { return m_statement; }

private:
    sqlite3_stmt *m_statement = nullptr;
    bool m_ok = false;
};

} // namespace

HistoryStore::HistoryStore(std::string directory, int keepDays, LogLine log)
    : m_directory(std::move(directory)), m_keepDays(keepDays), m_log(std::move(log))
{
}

HistoryStore::~HistoryStore()
{
    const std::lock_guard lock(m_dbMutex);
    CloseLocked();
}

std::string HistoryStore::DatabasePath() const
{
    return m_directory.empty() ? std::string() : m_directory + "/history.sqlite3";
}

void HistoryStore::Add(const Reading &reading)
{
    const std::lock_guard lock(m_waitingMutex);
    // A source read on schedule gives the same reading until the thermometer has news.
    if (!m_waiting.empty() && m_waiting.back().at == reading.measuredAt) {
        m_waiting.back().celsius = reading.celsius;
        return;
    }
    if (m_waiting.size() >= kMostWaiting)
        m_waiting.erase(m_waiting.begin());
    m_waiting.push_back({reading.measuredAt, reading.celsius});
}

std::size_t HistoryStore::Waiting() const
{
    const std::lock_guard lock(m_waitingMutex);
    return m_waiting.size();
}

std::string HistoryStore::SqliteError(const std::string &what) const
{
    return what + " " + DatabasePath() + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
}

void HistoryStore::SetProblemLocked(const std::string &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    if (!problem.empty())
        m_log("history: " + problem + "; readings are kept in memory until it can be written, answers go on");
    else
        m_log("history: writing to " + DatabasePath());
}

void HistoryStore::CloseLocked()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool HistoryStore::OpenLocked()
{
    if (m_db)
        return true;
    if (m_directory.empty()) {
        SetProblemLocked("no folder for the history (neither $XDG_STATE_HOME nor $HOME is set): give --state-dir");
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(m_directory, error);
    if (error) {
        SetProblemLocked("cannot make the folder " + m_directory + ": " + error.message());
        return false;
    }
    if (sqlite3_open_v2(DatabasePath().c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        SetProblemLocked(SqliteError("cannot open"));
        CloseLocked();
        return false;
    }
    // A reader never waits long for a writer of another process on the same file; a flush
    // that finds it locked tries again next minute.
    sqlite3_busy_timeout(m_db, 500);
    // WAL: one sequential append per transaction, and the page's queries do not block the
    // flush. NORMAL synchronisation is safe with WAL and spares an fsync per commit.
    std::string journal;
    {
        Statement mode(m_db, "PRAGMA journal_mode=WAL");
        if (mode.Ok() && sqlite3_step(*mode) == SQLITE_ROW)
            journal = reinterpret_cast<const char *>(sqlite3_column_text(*mode, 0));
    }
    // A damaged file is the user's to keep or remove: it may hold months of readings.
    const auto refuse = [this](bool damaged) {
        const int code = sqlite3_errcode(m_db);
        SetProblemLocked(damaged || code == SQLITE_NOTADB || code == SQLITE_CORRUPT
                             ? "the database " + DatabasePath()
                                   + " is damaged; move it away and temperd starts a new one"
                             : SqliteError("cannot use"));
        CloseLocked();
        return false;
    };
    if (journal != "wal")
        return refuse(false);
    char *message = nullptr;
    const int made = sqlite3_exec(m_db,
                                  "PRAGMA synchronous=NORMAL;"
                                  "CREATE TABLE IF NOT EXISTS reading (at INTEGER PRIMARY KEY, celsius REAL NOT NULL)",
                                  nullptr, nullptr, &message);
    sqlite3_free(message);
    std::string check;
    if (made == SQLITE_OK) {
        Statement quick(m_db, "PRAGMA quick_check");
        if (quick.Ok() && sqlite3_step(*quick) == SQLITE_ROW)
            check = reinterpret_cast<const char *>(sqlite3_column_text(*quick, 0));
    }
    if (made != SQLITE_OK || check != "ok")
        return refuse(made == SQLITE_OK);
    return true;
}

bool HistoryStore::WriteLocked(const std::vector<HistoryPoint> &points, std::time_t keepFrom)
{
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    {
        Statement insert(m_db, "INSERT OR REPLACE INTO reading (at, celsius) VALUES (?, ?)");
        ok = insert.Ok();
        for (std::size_t i = 0; ok && i < points.size(); ++i) {
            sqlite3_bind_int64(*insert, 1, points[i].at);
            sqlite3_bind_double(*insert, 2, points[i].celsius);
            ok = sqlite3_step(*insert) == SQLITE_DONE;
            sqlite3_reset(*insert);
        }
        Statement prune(m_db, "DELETE FROM reading WHERE at < ?");
        ok = ok && prune.Ok();
        if (ok) {
            sqlite3_bind_int64(*prune, 1, keepFrom);
            ok = sqlite3_step(*prune) == SQLITE_DONE;
        }
    }
    if (ok && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    const std::string problem = SqliteError("cannot write to");
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    SetProblemLocked(problem);
    return false;
}

void HistoryStore::Flush(std::time_t now)
{
    const std::lock_guard lock(m_dbMutex);
    if (!OpenLocked())
        return;
    std::vector<HistoryPoint> batch;
    {
        const std::lock_guard waitingLock(m_waitingMutex);
        batch = m_waiting;
    }
    if (!WriteLocked(batch, now - static_cast<std::time_t>(m_keepDays) * 86400)) {
        // A file that went bad under us is opened afresh next time, which says what is wrong.
        CloseLocked();
        return;
    }
    SetProblemLocked({});
    // Only this function takes readings out, and it runs under m_dbMutex, so the first
    // batch.size() are still the ones just written.
    const std::lock_guard waitingLock(m_waitingMutex);
    const auto written = static_cast<std::ptrdiff_t>(std::min(batch.size(), m_waiting.size()));
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + written);
}

std::vector<HistoryPoint> HistoryStore::Points(std::time_t from, std::time_t to) const
{
    std::map<std::time_t, double> byTime;
    const std::lock_guard lock(m_dbMutex);
    if (m_db) {
        Statement select(m_db, "SELECT at, celsius FROM reading WHERE at >= ? AND at < ? ORDER BY at");
        if (select.Ok()) {
            sqlite3_bind_int64(*select, 1, from);
            sqlite3_bind_int64(*select, 2, to);
            while (sqlite3_step(*select) == SQLITE_ROW)
                byTime[sqlite3_column_int64(*select, 0)] = sqlite3_column_double(*select, 1);
        }
    }
    const std::lock_guard waitingLock(m_waitingMutex);
    for (const HistoryPoint &point : m_waiting)
        if (point.at >= from && point.at < to)
            byTime[point.at] = point.celsius;
    std::vector<HistoryPoint> points;
    points.reserve(byTime.size());
    for (const auto &[at, celsius] : byTime)
        points.push_back({at, celsius});
    return points;
}

std::vector<HistorySpan> HistoryStore::Spans(std::time_t from, std::time_t to, std::time_t step) const
{
    struct Sum {
        double total = 0.0;
        long long count = 0;
        double lowest = 0.0;
        double highest = 0.0;
        void Take(double total_, long long count_, double lowest_, double highest_)
        {
            lowest = count == 0 ? lowest_ : std::min(lowest, lowest_);
            highest = count == 0 ? highest_ : std::max(highest, highest_);
            total += total_;
            count += count_;
        }
    };
    step = std::max<std::time_t>(step, 1);
    std::map<long long, Sum> sums;
    const std::lock_guard lock(m_dbMutex);
    if (m_db) {
        // Read in the order of the key, one row at a time, and summed here: a month of
        // readings every 10 s never comes into memory. A GROUP BY in the database would sort
        // every row first, in memory that stays with the process once freed.
        Statement select(m_db, "SELECT at, celsius FROM reading WHERE at >= ?1 AND at < ?2 ORDER BY at");
        if (select.Ok()) {
            sqlite3_bind_int64(*select, 1, from);
            sqlite3_bind_int64(*select, 2, to);
            while (sqlite3_step(*select) == SQLITE_ROW) {
                const double celsius = sqlite3_column_double(*select, 1);
                sums[(sqlite3_column_int64(*select, 0) - from) / step].Take(celsius, 1, celsius, celsius);
            }
        }
    }
    {
        const std::lock_guard waitingLock(m_waitingMutex);
        for (const HistoryPoint &point : m_waiting)
            if (point.at >= from && point.at < to)
                sums[(point.at - from) / step].Take(point.celsius, 1, point.celsius, point.celsius);
    }
    std::vector<HistorySpan> spans;
    spans.reserve(sums.size());
    for (const auto &[k, sum] : sums)
        spans.push_back({from + static_cast<std::time_t>(k) * step, sum.total / static_cast<double>(sum.count),
                         sum.lowest, sum.highest});
    return spans;
}

std::string HistoryStore::Problem() const
{
    const std::lock_guard lock(m_dbMutex);
    return m_problem;
}

} // namespace temperd
