#pragma once

#include "ConnectionGate.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace temperd {

// cpp-httplib's server with its connections held by a ConnectionGate: the library accepts
// them, parses each request and routes it, while waiting for headers, the caps and the
// deadlines are the gate's. The library would give each connection a worker from its
// accept on, and restart its read timeout with every byte.
class GatedHttpServer : public httplib::Server {
public:
    explicit GatedHttpServer(ConnectionGate::Limits limits);
    ~GatedHttpServer() override;

    // After a bind, before listen_after_bind(): starts the gate, and lets as many
    // connections wait to be accepted as may be open. The library listens with a backlog
    // of 5, fewer than a browser opens at once, and a connection past it is dropped and
    // tried again only a second later.
    void StartGate();
    // After stop(): closes the connections still waiting and waits for the answers under
    // way, which end within the answer time.
    void StopConnections();
    std::size_t OpenConnections() const { return m_gate.OpenConnections(); }

private:
    bool process_and_close_socket(socket_t sock) override;
    std::optional<std::string> Serve(ConnectionGate::Request &request);

    const ConnectionGate::Limits m_limits;
    ConnectionGate m_gate;
};

} // namespace temperd
