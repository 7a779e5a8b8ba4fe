// UDP request/reply round trips per second on loopback, in one process and one
// thread: a 13-byte request and a 24-byte reply, like the saver's poll.
//   CSocketDriver   two socket objects, the reply sent from the DataArrival handler, on
//                   Qt's event loop (as in the Qt programs)
//   CSocketDriverOwnLoop  the same on the library's own poll loop
//   SocketControl   the same through two Socket controls (what the saver holds)
//   RawPoll         two non-blocking POSIX sockets and poll(), the floor: the reply is
//                   read without waiting, since on loopback it is already there
//   RawEventLoop    the same sockets driven as an event loop drives them: one poll() over
//                   both, then the handler of the one that is readable; the floor for any
//                   event-driven program
//   QUdpSocket      two QUdpSockets on Qt's event loop
// bench/instructions.sh runs each variant under valgrind with a fixed count of round trips.
#include "CSocketDriver.h"
#include "EventLoopFactory.h"
#include "Socket.h"
#include "modSocketDriver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const std::string kRequest(13, 'q');
const std::string kReply(24, 'r');

void PumpUntil(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void PumpOwnLoopUntil(const bool &done)
{
    while (!done)
        modSocketDriver::EventLoop().ProcessEvents(1000);
}

// Answers each datagram from the DataArrival handler, as a server object would.
struct Echo : CSocketDriverEvents {
    explicit Echo(CSocketDriver &s) : sock(s) {}
    void DataArrival(int32_t) override
    {
        DataValue request = DataValue::FromString({});
        sock.GetData(request);
        sock.SendData(DataValue::FromString(kReply));
    }
    void CloseSck() override {}
    void Connect() override {}
    void ConnectionRequest(int32_t) override {}
    void Error(int16_t, std::string &, int32_t, const std::string &, const std::string &, int32_t, bool &) override {}
    void SendComplete() override {}
    void SendProgress(int32_t, int32_t) override {}
    CSocketDriver &sock;
};

struct Client : Echo {
    using Echo::Echo;
    void DataArrival(int32_t) override
    {
        DataValue reply = DataValue::FromString({});
        sock.GetData(reply);
        done = reply.StringValue().size() == kReply.size();
    }
    bool done = false;
};

// The dispatcher's loop is chosen while no socket is registered: between benchmarks.
void RoundTrips(benchmark::State &state, bool ownLoop)
{
    modSocketDriver::SetEventLoop(ownLoop ? socklayer::CreatePlatformEventLoop() : qtbridge::CreateEventLoop());
    CSocketDriver server, client;
    Echo echo(server);
    Client waiter(client);
    server.SetListener(&echo);
    client.SetListener(&waiter);
    for (CSocketDriver *s : {&server, &client}) {
        s->SetProtocol(CSocketDriver::kProtocolUdp);
        s->Bind(DataValue::FromLong(0), DataValue::FromString("127.0.0.1"));
        s->SetRemoteHost("127.0.0.1");
    }
    server.SetRemotePort(client.LocalPort());
    client.SetRemotePort(server.LocalPort());
    const DataValue request = DataValue::FromString(kRequest);
    for (auto _ : state) {
        waiter.done = false;
        client.SendData(request);
        if (ownLoop)
            PumpOwnLoopUntil(waiter.done);
        else
            PumpUntil(waiter.done);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UdpRoundTrip_CSocketDriver(benchmark::State &state) { RoundTrips(state, false); }

void BM_UdpRoundTrip_CSocketDriverOwnLoop(benchmark::State &state) { RoundTrips(state, true); }

void BM_UdpRoundTrip_SocketControl(benchmark::State &state)
{
    modSocketDriver::SetEventLoop(qtbridge::CreateEventLoop());
    Socket server, client;
    bool done = false;
    QObject::connect(&server, &Socket::DataArrival, [&](int32_t) {
        DataValue request = DataValue::FromString({});
        server.GetData(request);
        server.SendData(DataValue::FromString(kReply));
    });
    QObject::connect(&client, &Socket::DataArrival, [&](int32_t) {
        DataValue reply = DataValue::FromString({});
        client.GetData(reply);
        done = true;
    });
    for (Socket *s : {&server, &client}) {
        s->SetProtocol(1);
        s->Bind(DataValue::FromLong(0), DataValue::FromString("127.0.0.1"));
        s->SetRemoteHost(QStringLiteral("127.0.0.1"));
    }
    server.SetRemotePort(client.LocalPort());
    client.SetRemotePort(server.LocalPort());
    const DataValue request = DataValue::FromString(kRequest);
    for (auto _ : state) {
        done = false;
        client.SendData(request);
        PumpUntil(done);
    }
    state.SetItemsProcessed(state.iterations());
}

// A bound non-blocking loopback socket for each side, on ports the system picks.
struct RawPair {
    sockaddr_in serverAddress{};
    sockaddr_in clientAddress{};
    const int server = Open(serverAddress);
    const int client = Open(clientAddress);

    RawPair() = default;
    RawPair(const RawPair &) = delete;
    RawPair &operator=(const RawPair &) = delete;
    ~RawPair()
    {
        ::close(server);
        ::close(client);
    }

    static int Open(sockaddr_in &address)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t len = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &len);
        return fd;
    }
};

// Waits for one datagram on fd and reads it, as the event-driven versions do.
void RawReceive(int fd, char *buffer, size_t size)
{
    pollfd p{fd, POLLIN, 0};
    while (::recv(fd, buffer, size, 0) < 0)
        ::poll(&p, 1, -1);
}

void SendRequest(int client, const sockaddr_in &server)
{
    ::sendto(client, kRequest.data(), kRequest.size(), 0, reinterpret_cast<const sockaddr *>(&server), sizeof server);
}

// Reads the request waiting on the server socket and sends the reply to its sender.
void AnswerRequest(int server, char *buffer, size_t size)
{
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ::recvfrom(server, buffer, size, 0, reinterpret_cast<sockaddr *>(&from), &len);
    ::sendto(server, kReply.data(), kReply.size(), 0, reinterpret_cast<sockaddr *>(&from), len);
}

void BM_UdpRoundTrip_RawPoll(benchmark::State &state)
{
    const RawPair sockets;
    char buffer[2048];
    for (auto _ : state) {
        SendRequest(sockets.client, sockets.serverAddress);
        pollfd p{sockets.server, POLLIN, 0};
        ::poll(&p, 1, -1);
        AnswerRequest(sockets.server, buffer, sizeof buffer);
        RawReceive(sockets.client, buffer, sizeof buffer);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UdpRoundTrip_RawEventLoop(benchmark::State &state)
{
    const RawPair sockets;
    char buffer[2048];
    for (auto _ : state) {
        SendRequest(sockets.client, sockets.serverAddress);
        bool done = false;
        while (!done) {
            pollfd p[2] = {{sockets.server, POLLIN, 0}, {sockets.client, POLLIN, 0}};
            ::poll(p, 2, -1);
            if (p[0].revents & POLLIN)
                AnswerRequest(sockets.server, buffer, sizeof buffer);
            if (p[1].revents & POLLIN) {
                ::recv(sockets.client, buffer, sizeof buffer, 0);
                done = true;
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UdpRoundTrip_QUdpSocket(benchmark::State &state)
{
    QUdpSocket server, client;
    server.bind(QHostAddress::LocalHost, 0);
    client.bind(QHostAddress::LocalHost, 0);
    bool done = false;
    const QByteArray reply = QByteArray::fromStdString(kReply);
    QObject::connect(&server, &QUdpSocket::readyRead, [&] {
        while (server.hasPendingDatagrams()) {
            const QNetworkDatagram d = server.receiveDatagram();
            server.writeDatagram(reply, d.senderAddress(), static_cast<quint16>(d.senderPort()));
        }
    });
    QObject::connect(&client, &QUdpSocket::readyRead, [&] {
        while (client.hasPendingDatagrams()) {
            client.receiveDatagram();
            done = true;
        }
    });
    const QByteArray request = QByteArray::fromStdString(kRequest);
    for (auto _ : state) {
        done = false;
        client.writeDatagram(request, QHostAddress::LocalHost, server.localPort());
        PumpUntil(done);
    }
    state.SetItemsProcessed(state.iterations());
}

// The variants in the order they are run; each is named BM_UdpRoundTrip_<name>.
const std::pair<const char *, void (*)(benchmark::State &)> kVariants[] = {
    {"RawPoll", BM_UdpRoundTrip_RawPoll},
    {"RawEventLoop", BM_UdpRoundTrip_RawEventLoop},
    {"CSocketDriver", BM_UdpRoundTrip_CSocketDriver},
    {"CSocketDriverOwnLoop", BM_UdpRoundTrip_CSocketDriverOwnLoop},
    {"SocketControl", BM_UdpRoundTrip_SocketControl},
    {"QUdpSocket", BM_UdpRoundTrip_QUdpSocket},
};

const char kRoundTripsFlag[] = "--round_trips=";

// The value of --round_trips=N, taken out of argv; 0 when absent. Exits on a bad value.
benchmark::IterationCount TakeRoundTrips(int &argc, char **argv)
{
    benchmark::IterationCount count = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(kRoundTripsFlag, 0) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const std::string value = arg.substr(sizeof kRoundTripsFlag - 1);
        char *end = nullptr;
        errno = 0;
        const long long parsed = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno != 0 || parsed <= 0) {
            std::fprintf(stderr, "bench_sockets_udp: --round_trips needs a positive count, not \"%s\"\n",
                         value.c_str());
            std::exit(2);
        }
        count = parsed;
    }
    argc = kept;
    argv[argc] = nullptr;
    return count;
}

} // namespace

// Each variant runs for 2 s of round trips, or with --round_trips=N exactly N of them
// once: a fixed amount of work, as counting instructions needs (bench/instructions.sh).
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const benchmark::IterationCount roundTrips = TakeRoundTrips(argc, argv);
    // SocketControl is a widget: the application must be a QApplication.
    QApplication app(argc, argv);
    for (const auto &[name, function] : kVariants) {
        benchmark::internal::Benchmark *b =
            benchmark::RegisterBenchmark((std::string("BM_UdpRoundTrip_") + name).c_str(), function);
        if (roundTrips > 0)
            b->Iterations(roundTrips);
        else
            b->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
