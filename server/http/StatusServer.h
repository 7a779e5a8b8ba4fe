#pragma once

#include "StatusReport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Request;
class Response;
} // namespace httplib

namespace temperd {

class GatedHttpServer;

// The status page, the JSON API and the metrics over HTTP, on threads of their own: the
// answering of savers never waits for it. Only GET and HEAD. Connections open at once are
// capped; a request's header must come in whole, and within a few seconds, before a worker
// takes it, and the worker has a fixed time for the answer (GatedHttpServer).
class StatusServer {
public:
    explicit StatusServer(const StatusReport &report);
    ~StatusServer();
    StatusServer(const StatusServer &) = delete;
    StatusServer &operator=(const StatusServer &) = delete;

    // Empty on success, else what went wrong. Port 0 picks a free port.
    std::string Start(const std::string &address, std::uint16_t port);
    std::uint16_t LocalPort() const { return m_port; }
    // Ends the page: at once for connections still sending their header, within the answer
    // time for those being answered.
    void Stop();

private:
    void Route();
    bool HoursOf(const httplib::Request &request, httplib::Response &response, int &hours) const;

    const StatusReport &m_report;
    std::unique_ptr<GatedHttpServer> m_server;
    std::thread m_thread;
    std::uint16_t m_port = 0;
};

} // namespace temperd
