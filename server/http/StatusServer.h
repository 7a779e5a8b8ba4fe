#pragma once

#include "StatusReport.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
class Request;
class Response;
} // namespace httplib

namespace temperd {

// The status page, the JSON API and the metrics over HTTP, on threads of their own: the
// answering of savers never waits for it. Only GET and HEAD; each connection is held at
// most for the read timeout between bytes and for a few requests, requests are capped in
// header size, and a fixed set of workers serves a bounded queue of connections.
class StatusServer {
public:
    explicit StatusServer(const StatusReport &report);
    ~StatusServer();
    StatusServer(const StatusServer &) = delete;
    StatusServer &operator=(const StatusServer &) = delete;

    // Empty on success, else what went wrong. Port 0 picks a free port.
    std::string Start(const std::string &address, std::uint16_t port);
    std::uint16_t LocalPort() const { return m_port; }
    // Ends the page within about twice the read timeout; false when a client still holds
    // a worker (one that sends its header a byte at a time can), and then the server
    // thread is left running and the caller must end the process without destroying this.
    bool Stop();

private:
    void Route();
    bool HoursOf(const httplib::Request &request, httplib::Response &response, int &hours) const;

    const StatusReport &m_report;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::mutex m_doneMutex;
    std::condition_variable m_doneChanged;
    bool m_done = false;
    std::uint16_t m_port = 0;
};

} // namespace temperd
