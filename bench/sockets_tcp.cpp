// TCP throughput over loopback, 256 MiB per run, sender and receiver in one process
// and one thread. The application hands over 1 MiB blocks in every variant.
//   SocketControls  a Socket control connects to a listening one; a third accepts
//   PlainLoop       non-blocking POSIX sockets and poll(), sending pieces of the
//                   new socket's SO_SNDBUF and receiving the accepted socket's
//                   SO_RCVBUF at a time, the chunk sizes the socket object takes
//   QTcpSocket      QTcpServer and QTcpSocket on Qt's event loop
#include "Socket.h"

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

#include <memory>
#include <vector>

namespace {

constexpr int64_t kTotal = int64_t{256} << 20;
constexpr int64_t kBlock = int64_t{1} << 20;

void PumpUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_TcpThroughput_SocketControls(benchmark::State &state)
{
    Socket listener, client;
    std::unique_ptr<Socket> server;
    listener.Listen();
    QObject::connect(&listener, &Socket::ConnectionRequest, [&](int32_t id) {
        server = std::make_unique<Socket>();
        server->Accept(id);
    });
    client.Connect(DataValue::FromString("127.0.0.1"), DataValue::FromLong(listener.LocalPort()));
    PumpUntil([&] { return client.State() == CSocketDriver::StateConnected && server; });

    int64_t received = 0;
    QObject::connect(server.get(), &Socket::DataArrival, [&](int32_t) {
        DataValue bytes;
        server->GetData(bytes);
        received += static_cast<int64_t>(bytes.bytesValue().size());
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
    for (auto _ : state) {
        received = 0;
        handedOver = 0;
        sendNext();
        PumpUntil([&] { return received == kTotal; });
    }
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
    // Read where the socket object reads it: right after the socket is created.
    const size_t sendChunk = static_cast<size_t>(OptionOf(sender, SO_SNDBUF));
    ::connect(sender, reinterpret_cast<sockaddr *>(&address), sizeof address);
    const int receiver = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    for (int fd : {sender, receiver})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const size_t receiveChunk = static_cast<size_t>(OptionOf(receiver, SO_RCVBUF));
    const std::vector<uint8_t> block(kBlock, 0x5A);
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
    for (auto _ : state) {
        received = 0;
        handedOver = 0;
        topUp();
        PumpUntil([&] { return received == kTotal; });
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}

BENCHMARK(BM_TcpThroughput_PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TcpThroughput_SocketControls)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TcpThroughput_QTcpSocket)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
