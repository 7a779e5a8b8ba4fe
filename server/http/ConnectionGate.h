#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace temperd {

// Holds the HTTP server's connections until each has sent a whole request header, and only
// then hands it to a worker. One thread watches every waiting connection, so a client that
// sends its header a byte at a time holds no worker, and a header must come in whole within
// a fixed time from the connection's start (or from the last answer on it), however its bytes
// trickle in. Connections open at once are capped: a new one pushes out the one that has
// waited longest for its header, so clients that open many and send nothing cannot keep a
// fresh one out. A worker has a fixed time for the rest of the request and the answer.
class ConnectionGate {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::size_t connections = 64; // open at once, waiting for a header or being answered
        std::size_t workers = 4;
        std::chrono::milliseconds headerTime{5000};
        std::chrono::milliseconds answerTime{10000};
        std::size_t headerBytes = 16 * 1024;
        unsigned requestsPerConnection = 100;
    };

    // A connection whose request header has come in whole.
    struct Request {
        int fd = -1;
        std::string bytes; // what was read: the header, and whatever followed it
        std::size_t headerLength = 0;
        bool last = false; // the connection ends with this answer
        Clock::time_point deadline;
        unsigned served = 0; // earlier requests on the connection
    };
    // Answers a request on a worker. Returns the bytes read past the request when the
    // connection may take another, else nothing and the connection is closed. Never throws.
    using Serve = std::function<std::optional<std::string>(Request &)>;

    ConnectionGate(Limits limits, Serve serve);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate &) = delete;
    ConnectionGate &operator=(const ConnectionGate &) = delete;

    // Starts the watching thread and the workers; a server never started has none.
    void Start();

    // Takes an accepted connection over, from any thread, once started; never blocks.
    void Admit(int fd);
    // Closes the waiting connections at once and waits for the answers under way, which
    // end within the answer time.
    void Stop();

    // The connections open now, for tests and the benchmark.
    std::size_t OpenConnections() const;

private:
    struct Waiting {
        int fd = -1;
        std::string bytes;
        Clock::time_point since;
        Clock::time_point deadline;
        unsigned served = 0;
    };

    void Watch();
    void Work();
    // The watching thread: a connection whose header may be whole hands it on, else waits.
    void Take(Waiting waiting, std::size_t from);
    // The watching thread: reads what a waiting connection sent; false when it is done with.
    bool ReadMore(Waiting &waiting);
    void Close(int fd, std::string_view answer);
    void Wake();

    const Limits m_limits;
    const Serve m_serve;
    int m_wakeFd = -1;

    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<Waiting> m_incoming; // admitted or back from an answer, not yet watched
    std::deque<Request> m_queue;     // whole headers for the workers
    std::size_t m_open = 0;
    bool m_stopping = false;

    std::vector<Waiting> m_waiting; // the watching thread's own
    std::thread m_watcher;
    std::vector<std::thread> m_workers;
};

} // namespace temperd
