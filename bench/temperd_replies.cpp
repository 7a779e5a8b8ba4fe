// Replies per second from temperd's answering loop against a bare UDP echo loop: the
// same client sends the saver's 13-byte request to 127.0.0.1 and waits for the answer,
// one at a time (latency-bound, as the saver polls) and in windows of 32 (throughput).
// Run inside the loopback-only namespace: bench/run.sh bench_temperd_replies

#include "TemperdBenchSupport.h"
#include "ReadingProtocol.h"
#include "ReadingStore.h"
#include "mPublic.h"
#include "udp/UdpResponder.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using temperdbench::Loopback;

std::uint16_t PortOf(int fd)
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size);
    return ntohs(local.sin_port);
}

// nivalis's poll, byte for byte.
std::string Request()
{
    return readingprotocol::RequestText(readingprotocol::kTagNivalis, mPublic::kVersionMajor, mPublic::kVersionMinor);
}

// The baseline: receive a datagram, send it back, nothing else.
class EchoServer {
public:
    EchoServer() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        const sockaddr_in local = Loopback(0);
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
            throw std::runtime_error("echo bind failed");
        m_port = PortOf(m_fd);
        m_thread = std::thread([this] {
            char buffer[64];
            for (;;) {
                sockaddr_in peer{};
                socklen_t size = sizeof peer;
                const ssize_t got =
                    ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&peer), &size);
                if (got <= 0)
                    return; // the empty datagram from the destructor
                ::sendto(m_fd, buffer, static_cast<std::size_t>(got), 0, reinterpret_cast<sockaddr *>(&peer), size);
            }
        });
    }
    ~EchoServer()
    {
        const int stopper = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in to = Loopback(m_port);
        ::sendto(stopper, "", 0, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        ::close(stopper);
        m_thread.join();
        ::close(m_fd);
    }
    std::uint16_t Port() const { return m_port; }

private:
    int m_fd;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

// temperd's own answering loop with a reading in place, as the daemon runs it.
class TemperdServer {
public:
    explicit TemperdServer(unsigned rate) : m_responder(m_store, rate)
    {
        m_store.Publish({-12.3, std::time(nullptr)});
        const std::string error = m_responder.Bind("127.0.0.1", 0);
        if (!error.empty())
            throw std::runtime_error(error);
        m_thread = std::thread([this] { m_responder.Run(); });
    }
    ~TemperdServer()
    {
        m_responder.Stop();
        m_thread.join();
    }
    std::uint16_t Port() const { return m_responder.LocalPort(); }

private:
    temperd::ReadingStore m_store;
    temperd::UdpResponder m_responder;
    std::thread m_thread;
};

// Sends window requests, then takes window replies, per iteration.
template <typename Server> void RoundTrips(benchmark::State &state, Server &server)
{
    const int window = static_cast<int>(state.range(0));
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = Loopback(server.Port());
    ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    const std::string request = Request();
    char reply[64];
    std::int64_t answered = 0;
    for (auto _ : state) {
        for (int i = 0; i < window; ++i)
            ::send(fd, request.data(), request.size(), 0);
        for (int i = 0; i < window; ++i) {
            pollfd watch{fd, POLLIN, 0};
            if (::poll(&watch, 1, 1000) != 1 || ::recv(fd, reply, sizeof reply, 0) <= 0) {
                state.SkipWithError("a reply went missing");
                ::close(fd);
                return;
            }
            ++answered;
        }
    }
    state.SetItemsProcessed(answered);
    ::close(fd);
}

void BM_EchoLoop(benchmark::State &state)
{
    EchoServer server;
    RoundTrips(state, server);
}

void BM_Temperd(benchmark::State &state)
{
    TemperdServer server(0);
    RoundTrips(state, server);
}

// The same with the per-sender limit on (set high enough never to refuse), so its
// bookkeeping shows in the figure.
void BM_TemperdRateLimited(benchmark::State &state)
{
    TemperdServer server(1000000);
    RoundTrips(state, server);
}

} // namespace

BENCHMARK(BM_EchoLoop)->Arg(1)->Arg(32)->UseRealTime();
BENCHMARK(BM_Temperd)->Arg(1)->Arg(32)->UseRealTime();
BENCHMARK(BM_TemperdRateLimited)->Arg(1)->Arg(32)->UseRealTime();

BENCHMARK_MAIN();
