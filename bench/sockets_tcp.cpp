// TCP throughput over loopback, 256 MiB per run and four runs (1 GiB) per variant,
// sender and receiver in one process and one thread. The application hands over
// 1 MiB blocks in every variant.
//   SocketControls  a Socket control connects to a listening one; a third accepts
//   CSocketDriverOwnLoop  the same with socket objects on the library's own poll loop
//   PlainLoop       non-blocking POSIX sockets and poll(), sending and receiving
//                   pieces of the sizes given as arguments (send/receive); 0 takes
//                   the socket's own SO_SNDBUF or SO_RCVBUF once connected or
//                   accepted, the sizes the socket object uses. The fixed sizes are
//                   there to find the best chunks a plain loop can use
//   QTcpSocket      QTcpServer and QTcpSocket on Qt's event loop
// Each also reports peak_rss_MiB: how far the process's resident memory peaked
// above where it stood before the transfer, for memory per connection.
#include "EventLoopFactory.h"
#include "Socket.h"
#include "modSocketDriver.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kTotal = int64_t{256} << 20;
constexpr int64_t kBlock = int64_t{1} << 20;

void PumpUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), 0 when unknown.
double StatusKiB(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1));
    return 0;
}

// Measures the peak of resident memory from its construction on: the kernel's
// high-water mark is reset to the current size first.
class PeakRss {
public:
    PeakRss()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_start = StatusKiB("VmRSS");
    }
    void Report(benchmark::State &state) const
    {
        state.counters["peak_rss_MiB"] = (StatusKiB("VmHWM") - m_start) / 1024.0;
    }

private:
    double m_start = 0;
};

// A socket object's listener that hands each event to a function, when one is set.
struct Hooks : CSocketDriverEvents {
    void CloseSck() override {}
    void Connect() override {}
    void ConnectionRequest(int32_t id) override { onRequest(id); }
    void DataArrival(int32_t) override { onData(); }
    void Error(int16_t, std::string &, int32_t, const std::string &, const std::string &, int32_t, bool &) override {}
    void SendComplete() override { onComplete(); }
    void SendProgress(int32_t, int32_t) override {}
    std::function<void(int32_t)> onRequest = [](int32_t) {};
    std::function<void()> onData = [] {};
    std::function<void()> onComplete = [] {};
};

void BM_TcpThroughput_CSocketDriverOwnLoop(benchmark::State &state)
{
    // The dispatcher's loop is chosen while no socket is registered.
    modSocketDriver::SetEventLoop(socklayer::CreatePlatformEventLoop());
    const auto pumpUntil = [](const std::function<bool()> &done) {
        while (!done())
            modSocketDriver::EventLoop().ProcessEvents(1000);
    };
    Hooks listenerHooks, clientHooks, serverHooks;
    CSocketDriver listener(&listenerHooks), client(&clientHooks);
    std::unique_ptr<CSocketDriver> server;
    listener.Listen();
    listenerHooks.onRequest = [&](int32_t id) {
        server = std::make_unique<CSocketDriver>(&serverHooks);
        server->Accept(id);
    };
    client.Connect(DataValue::FromString("127.0.0.1"), DataValue::FromLong(listener.LocalPort()));
    pumpUntil([&] { return client.State() == CSocketDriver::kStateConnected && server; });

    int64_t received = 0;
    serverHooks.onData = [&] {
        DataValue bytes;
        server->GetData(bytes);
        received += static_cast<int64_t>(bytes.BytesValue().size());
    };
    const DataValue block = DataValue::FromBytes(DataValue::Bytes(kBlock, 0x5A));
    int64_t handedOver = 0;
    const auto sendNext = [&] {
        if (handedOver < kTotal) {
            handedOver += kBlock;
            client.SendData(block);
        }
    };
    clientHooks.onComplete = sendNext;
    const PeakRss peak;
    for (auto _ : state) {
        received = 0;
        handedOver = 0;
        sendNext();
        pumpUntil([&] { return received == kTotal; });
    }
    peak.Report(state);
    state.SetBytesProcessed(state.iterations() * kTotal);
    server.reset();
}

void BM_TcpThroughput_SocketControls(benchmark::State &state)
{
    modSocketDriver::SetEventLoop(qtbridge::CreateEventLoop());
    Socket listener, client;
    std::unique_ptr<Socket> server;
    listener.Listen();
    QObject::connect(&listener, &Socket::ConnectionRequest, [&](int32_t id) {
        server = std::make_unique<Socket>();
        server->Accept(id);
    });
    client.Connect(DataValue::FromString("127.0.0.1"), DataValue::FromLong(listener.LocalPort()));
    PumpUntil([&] { return client.State() == CSocketDriver::kStateConnected && server; });

    int64_t received = 0;
    QObject::connect(server.get(), &Socket::DataArrival, [&](int32_t) {
        DataValue bytes;
        server->GetData(bytes);
        received += static_cast<int64_t>(bytes.BytesValue().size());
    });
    const DataValue block = DataValue::FromBytes(DataValue::Bytes(kBlock, 0x5A));
    int64_t handedOver = 0;
    const auto sendNext = [&] {
        if (handedOver < kTotal) {
            handedOver += kBlock;
            client.SendData(block);
        }
    };
    QObject::connect(&client, &Socket::SendComplete, sendNext);
    const PeakRss peak;
    for (auto _ : state) {
        received = 0;
        handedOver = 0;
        sendNext();
        PumpUntil([&] { return received == kTotal; });
    }
    peak.Report(state);
    state.SetBytesProcessed(state.iterations() * kTotal);
}

int OptionOf(int fd, int option)
{
    int value = 0;
    socklen_t len = sizeof value;
    ::getsockopt(fd, SOL_SOCKET, option, &value, &len);
    return value;
}

void BM_TcpThroughput_PlainLoop(benchmark::State &state)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t len = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &len);
    const int sender = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(sender, reinterpret_cast<sockaddr *>(&address), sizeof address);
    const int receiver = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    for (int fd : {sender, receiver})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const auto chunk = [](int64_t given, int fd, int option) {
        return static_cast<size_t>(given > 0 ? given : OptionOf(fd, option));
    };
    const size_t sendChunk = chunk(state.range(0), sender, SO_SNDBUF);
    const size_t receiveChunk = chunk(state.range(1), receiver, SO_RCVBUF);
    const std::vector<uint8_t> block(kBlock, 0x5A);
    const PeakRss peak;
    std::vector<uint8_t> buffer(receiveChunk);

    for (auto _ : state) {
        int64_t sent = 0, received = 0;
        while (received < kTotal) {
            pollfd p[2] = {{receiver, POLLIN, 0}, {sender, static_cast<short>(sent < kTotal ? POLLOUT : 0), 0}};
            ::poll(p, 2, -1);
            if (p[1].revents & POLLOUT) {
                // Pieces of the block, like the socket object's chunks of its queue.
                while (sent < kTotal) {
                    const size_t offset = static_cast<size_t>(sent % kBlock);
                    const size_t piece = std::min(sendChunk, static_cast<size_t>(kBlock) - offset);
                    const ssize_t n = ::send(sender, block.data() + offset, piece, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += n;
                }
            }
            if (p[0].revents & POLLIN) {
                const ssize_t n = ::recv(receiver, buffer.data(), buffer.size(), 0);
                if (n > 0)
                    received += n;
            }
        }
    }
    peak.Report(state);
    ::close(sender);
    ::close(receiver);
    state.counters["send_chunk"] = static_cast<double>(sendChunk);
    state.counters["recv_chunk"] = static_cast<double>(receiveChunk);
    state.SetBytesProcessed(state.iterations() * kTotal);
}

void BM_TcpThroughput_QTcpSocket(benchmark::State &state)
{
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    PumpUntil([&] { return client.state() == QAbstractSocket::ConnectedState && listener.hasPendingConnections(); });
    QTcpSocket *server = listener.nextPendingConnection();

    int64_t received = 0;
    QObject::connect(server, &QTcpSocket::readyRead, [&] { received += server->readAll().size(); });
    const QByteArray block(kBlock, 0x5A);
    int64_t handedOver = 0;
    // Keep about one block queued in the socket's own buffer.
    const auto topUp = [&] {
        while (handedOver < kTotal && client.bytesToWrite() < kBlock) {
            handedOver += kBlock;
            client.write(block);
        }
    };
    QObject::connect(&client, &QTcpSocket::bytesWritten, topUp);
    const PeakRss peak;
    for (auto _ : state) {
        received = 0;
        handedOver = 0;
        topUp();
        PumpUntil([&] { return received == kTotal; });
    }
    peak.Report(state);
    state.SetBytesProcessed(state.iterations() * kTotal);
}

BENCHMARK(BM_TcpThroughput_PlainLoop)
    ->ArgNames({"send", "recv"})
    ->Args({0, 0})
    ->Args({256 << 10, 256 << 10})
    ->Args({1 << 20, 1 << 20})
    ->Args({0, 1 << 20})
    ->Args({0, 4 << 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(BM_TcpThroughput_SocketControls)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_TcpThroughput_CSocketDriverOwnLoop)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_TcpThroughput_QTcpSocket)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
