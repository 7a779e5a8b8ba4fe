#include "GatedHttpServer.h"

#include "DeadlineStream.h"

#include <chrono>
#include <sys/socket.h>

namespace temperd {

namespace {

// The accepting thread hands each connection straight to the gate, which never blocks.
class AcceptedHere : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> task) override { task(); }
    void shutdown() override {}
};

} // namespace

GatedHttpServer::GatedHttpServer(ConnectionGate::Limits limits)
    : m_limits(limits), m_gate(limits, [this](ConnectionGate::Request &request) { return Serve(request); })
{
    new_task_queue = [] { return new AcceptedHere; };
    // What the library tells clients in its Keep-Alive header.
    set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(limits.headerTime).count());
    set_keep_alive_max_count(limits.requestsPerConnection);
}

GatedHttpServer::~GatedHttpServer() { m_gate.Stop(); }

void GatedHttpServer::StartGate()
{
    m_gate.Start();
    // A second listen() on a listening socket only changes its backlog.
    ::listen(svr_sock_, static_cast<int>(m_limits.connections));
}

void GatedHttpServer::StopConnections() { m_gate.Stop(); }

bool GatedHttpServer::process_and_close_socket(socket_t sock)
{
    m_gate.Admit(sock);
    return true;
}

std::optional<std::string> GatedHttpServer::Serve(ConnectionGate::Request &request)
{
    try {
        DeadlineStream stream(request.fd, std::move(request.bytes), request.deadline);
        bool clientCloses = false;
        const bool answered = process_request(stream, request.last, clientCloses, nullptr);
        // The next request begins where this header ended only if the library read exactly
        // the header: a request it refused part way, or one with a body, leaves no sure
        // place to begin again.
        if (!answered || clientCloses || request.last || stream.Taken() != request.headerLength)
            return std::nullopt;
        return stream.Rest();
    } catch (...) {
        return std::nullopt; // out of memory for one answer: that connection ends, the server goes on
    }
}

} // namespace temperd
