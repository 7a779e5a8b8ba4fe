#include "SockCat.h"

#include "Socket.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kInputChunk = 64 * 1024;
constexpr int kUdpLingerMs = 1000;
// The echo fetches more only while less than this waits to go back, so that a peer
// that sends and never reads cannot grow sockcat's memory: what it sends beyond
// waits in the socket's receive limit and then in the kernel.
constexpr int64_t kEchoBacklog = 1 << 20;

// Writes everything, waiting where standard output pushes back.
bool WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n >= 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, -1);
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

DataValue Bytes(const QByteArray &bytes) { return DataValue::FromBytes(DataValue::Bytes(bytes.begin(), bytes.end())); }

// Runs one reaction to a socket event; a raised SocketError ends sockcat.
template <typename F> auto Guarded(SockCat *self, void (SockCat::*fail)(const SocketError &), F f)
{
    return [self, fail, f](auto &&...args) {
        try {
            f(std::forward<decltype(args)>(args)...);
        } catch (const SocketError &e) {
            (self->*fail)(e);
        }
    };
}

} // namespace

SockCat::SockCat(const SockCatOptions &options, QObject *parent) : QObject(parent), m_options(options)
{
    m_udpLinger.setSingleShot(true);
    connect(&m_udpLinger, &QTimer::timeout, this, [this] { Finish(0); });
}

SockCat::~SockCat() = default;

void SockCat::Start()
{
    try {
        m_socket = std::make_unique<Socket>();
        ConnectEvents(*m_socket);
        if (m_options.udp) {
            m_socket->SetProtocol(1);
            if (m_options.listen) {
                m_socket->Bind(DataValue::FromLong(m_options.port));
            } else {
                m_socket->SetRemoteHost(m_options.host);
                m_socket->SetRemotePort(m_options.port);
                m_socket->Bind();
                m_haveUdpPeer = true;
            }
            StartInput();
        } else if (m_options.listen) {
            m_socket->SetLocalPort(m_options.port);
            m_socket->Listen();
        } else {
            m_socket->Connect(DataValue::FromString(m_options.host.toStdString()), DataValue::FromLong(m_options.port));
        }
    } catch (const SocketError &e) {
        Fail(e);
    }
}

void SockCat::ConnectEvents(Socket &socket)
{
    const auto fail = static_cast<void (SockCat::*)(const SocketError &)>(&SockCat::Fail);
    connect(&socket, &Socket::ConnectEvent, this, Guarded(this, fail, [this] {
        m_connected = true;
        StartInput();
    }));
    connect(&socket, &Socket::ConnectionRequest, this,
            Guarded(this, fail, [this](int32_t id) { OnConnectionRequest(id); }));
    connect(&socket, &Socket::DataArrival, this,
            Guarded(this, fail, [this, &socket](int32_t) { OnDataArrival(socket); }));
    connect(&socket, &Socket::CloseSckEvent, this, Guarded(this, fail, [this] { OnPeerClosed(); }));
    connect(&socket, &Socket::SendComplete, this, Guarded(this, fail, [this] { OnSendComplete(); }));
    connect(&socket, &Socket::SendProgress, this, Guarded(this, fail, [this](int32_t, int32_t) { OnSendProgress(); }));
    connect(&socket, &Socket::Error, this,
            [this](int16_t number, QString &description, int32_t, const QString &, const QString &, int32_t,
                   bool &cancelDisplay) {
                cancelDisplay = true;
                Fail(number, description);
            });
}

Socket &SockCat::Peer() const { return m_accepted ? *m_accepted : *m_socket; }

void SockCat::OnConnectionRequest(int32_t requestID)
{
    if (m_accepted)
        return; // one connection only; the offer is closed when this returns
    m_accepted = std::make_unique<Socket>();
    ConnectEvents(*m_accepted);
    m_accepted->Accept(requestID);
    m_socket->CloseSck();
    m_connected = true;
    if (m_peerClosed)
        return;
    StartInput();
}

void SockCat::StartInput()
{
    if (m_options.echo || m_input || m_finished)
        return;
    m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_input, &QSocketNotifier::activated, this, [this] {
        try {
            OnInputReady();
        } catch (const SocketError &e) {
            Fail(e);
        }
    });
}

void SockCat::OnInputReady()
{
    QByteArray chunk(kInputChunk, Qt::Uninitialized);
    const ssize_t n = ::read(STDIN_FILENO, chunk.data(), static_cast<size_t>(chunk.size()));
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        EndInput();
        return;
    }
    chunk.truncate(static_cast<qsizetype>(n));
    SendInput(chunk);
}

void SockCat::EndInput()
{
    m_inputDone = true;
    if (m_input)
        m_input->setEnabled(false);
    if (m_options.udp) {
        // A last line without its newline still goes out as a datagram.
        if (m_haveUdpPeer && !m_pendingInput.isEmpty()) {
            Peer().SendData(Bytes(m_pendingInput));
            m_pendingInput.clear();
        }
        if (!m_options.listen)
            m_udpLinger.start(kUdpLingerMs);
        return;
    }
    // The peer learns that the input ended once everything queued has gone out,
    // and may answer; what it sends is printed until it closes.
    Peer().ShutdownSend();
    FinishIfDone();
}

void SockCat::SendInput(const QByteArray &bytes)
{
    if (!m_options.udp) {
        Peer().SendData(Bytes(bytes));
        // Read no further than the socket can take: wait for SendComplete.
        if (Peer().BytesToSend() > 0 && m_input)
            m_input->setEnabled(false);
        return;
    }
    m_pendingInput.append(bytes);
    FlushPendingInput();
}

void SockCat::FlushPendingInput()
{
    if (!m_haveUdpPeer)
        return;
    qsizetype start = 0;
    for (qsizetype newline; (newline = m_pendingInput.indexOf('\n', start)) >= 0; start = newline + 1)
        Peer().SendData(Bytes(m_pendingInput.mid(start, newline + 1 - start)));
    m_pendingInput.remove(0, start);
}

void SockCat::OnDataArrival(Socket &from)
{
    if (m_options.echo && !m_options.udp) {
        EchoSome(from);
        return;
    }
    DataValue data;
    from.GetData(data);
    if (data.IsEmpty())
        return;
    const auto &bytes = data.BytesValue();
    if (m_options.udp) {
        // Replies and our own input go to whoever spoke last.
        from.SetRemoteHost(from.RemoteHostIP());
        m_haveUdpPeer = true;
    }
    if (m_options.echo) {
        from.SendData(data);
        return;
    }
    if (!WriteAll(STDOUT_FILENO, reinterpret_cast<const char *>(bytes.data()), bytes.size())) {
        std::fprintf(stderr, "sockcat: cannot write to standard output\n");
        Finish(1);
        return;
    }
    if (m_options.udp)
        FlushPendingInput();
}

// Sends back what was received, as long as little waits to go back already; the
// rest stays with the socket until sending catches up.
void SockCat::EchoSome(Socket &socket)
{
    if (socket.BytesReceived() > 0 && socket.BytesToSend() < kEchoBacklog) {
        DataValue data;
        socket.GetData(data);
        if (!data.IsEmpty())
            socket.SendData(data);
    }
    FinishIfDone();
}

void SockCat::OnPeerClosed()
{
    m_peerClosed = true;
    // Interactive input has no rest to deliver once the peer is gone; input from a
    // file or a pipe still goes out to a peer that closed only its own side.
    if (!m_options.echo && !m_inputDone && ::isatty(STDIN_FILENO)) {
        m_inputDone = true;
        if (m_input)
            m_input->setEnabled(false);
    }
    FinishIfDone();
}

void SockCat::OnSendProgress()
{
    if (m_options.echo && !m_options.udp)
        EchoSome(Peer());
}

void SockCat::OnSendComplete()
{
    if (m_options.echo && !m_options.udp) {
        EchoSome(Peer());
        return;
    }
    if (m_input && !m_inputDone)
        m_input->setEnabled(true);
    FinishIfDone();
}

// Over when the peer has closed and nothing of ours is still on its way: for the
// echo, nothing received is left to send back; otherwise all input has gone.
void SockCat::FinishIfDone()
{
    if (!m_peerClosed || m_finished)
        return;
    const Socket &peer = Peer();
    if (peer.BytesToSend() > 0)
        return;
    if (m_options.echo ? peer.BytesReceived() == 0 : m_inputDone)
        Finish(0);
}

// Says how much of the input never went out, when a failure ends a connection that
// was carrying it.
void SockCat::ReportUndelivered()
{
    if (m_options.udp || m_options.echo || !m_connected)
        return;
    long long unsent = Peer().BytesToSend();
    bool restUnknown = false;
    if (!m_inputDone && !::isatty(STDIN_FILENO)) {
        // From a file the rest is known; from a pipe it is not.
        struct stat input {};
        const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        if (::fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode) && at >= 0)
            unsent += std::max<long long>(0, static_cast<long long>(input.st_size) - at);
        else
            restUnknown = true;
    }
    if (restUnknown)
        std::fprintf(stderr, "sockcat: %lld bytes of input were not sent, nor the rest of the input\n", unsent);
    else if (unsent > 0)
        std::fprintf(stderr, "sockcat: %lld bytes of input were not sent\n", unsent);
}

void SockCat::Fail(const SocketError &error) { Fail(error.number, QString::fromStdString(error.description)); }

void SockCat::Fail(int number, const QString &description)
{
    if (m_finished)
        return;
    std::fprintf(stderr, "sockcat: %s (%d)\n", description.toLocal8Bit().constData(), number);
    ReportUndelivered();
    Finish(1);
}

void SockCat::Finish(int status)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_input)
        m_input->setEnabled(false);
    std::fflush(stdout);
    QCoreApplication::exit(status);
}
