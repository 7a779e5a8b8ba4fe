// sockcat, and the socket library under it, against peers that misbehave on loopback: one
// that sends the largest datagrams without pause, one that resets the connection in the
// middle of a stream, one that connects and never says a word. sockcat must keep its
// memory bounded, not spin, and end with a clean one-line error or status.
#include "RawSocket.h"
#include "Wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int BoundSocket(int type, int *port)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

int FreePort(int type)
{
    return testsupport::FreePort(type == SOCK_STREAM ? testsupport::RawSocket::Kind::Stream
                                                     : testsupport::RawSocket::Kind::Datagram);
}

bool WaitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    return testsupport::WaitUntil(done, timeoutMs);
}

// A field of /proc/PID/status in KiB (VmRSS, VmHWM).
long StatusKiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// User and system CPU time of a process, in clock ticks.
long CpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : -1;
}

struct SockcatHostileTest : ::testing::Test {
    std::unique_ptr<QProcess> Start(const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral(SOCKCAT_PATH));
        p->setArguments(args);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardInputFile(QProcess::nullDevice());
        p->start();
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    static void Stop(QProcess &p)
    {
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished();
        }
    }
};

// Memory that may come and go with the kernel's and Qt's buffers, but no more: a copy of
// every datagram kept would be gigabytes. Under AddressSanitizer freed memory waits in a
// quarantine of 256 MiB before it is reused, so a sound program grows by that much too.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryBoundKiB = (64 + 256) * 1024;
#else
constexpr long kMemoryBoundKiB = 64 * 1024;
#endif

TEST_F(SockcatHostileTest, UdpListenerTakesLargestDatagramsWithoutPauseInBoundedMemory)
{
    const int port = FreePort(SOCK_DGRAM);
    auto cat = Start({"-u", "-l", QString::number(port)});
    int senderPort = 0;
    const int sender = BoundSocket(SOCK_DGRAM, &senderPort);
    const sockaddr_in to = Loopback(port);
    const QByteArray datagram(65507, 'x');
    ASSERT_TRUE(WaitFor([&] {
        ::sendto(sender, datagram.constData(), datagram.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&to),
                 sizeof to);
        return StatusKiB(cat->processId(), "VmRSS:") > 0;
    }));
    const long before = StatusKiB(cat->processId(), "VmRSS:");

    // About 3 s, or 50000 datagrams (3.3 GB), whichever comes first.
    QElapsedTimer timer;
    timer.start();
    long sent = 0;
    while (timer.elapsed() < 3000 && sent < 50000) {
        if (::sendto(sender, datagram.constData(), datagram.size(), MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr *>(&to), sizeof to)
            == datagram.size())
            ++sent;
        else
            QThread::usleep(200);
    }
    ::close(sender);
    const long peak = StatusKiB(cat->processId(), "VmHWM:");
    EXPECT_GT(sent, 100) << "the flood never got going";
    EXPECT_EQ(cat->state(), QProcess::Running) << cat->readAllStandardError().toStdString();
    EXPECT_LT(peak - before, kMemoryBoundKiB) << "peak " << peak << " KiB after " << sent << " datagrams";
    Stop(*cat);
}

TEST_F(SockcatHostileTest, PeerResettingMidStreamEndsWithOneLineError)
{
    int port = 0;
    const int listener = BoundSocket(SOCK_STREAM, &port);
    ASSERT_EQ(::listen(listener, 1), 0);
    auto cat = Start({"127.0.0.1", QString::number(port)});
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    const QByteArray chunk(256 * 1024, 'y');
    ASSERT_GT(::send(peer, chunk.constData(), chunk.size(), 0), 0);
    // Closing with linger 0 sends a reset instead of an orderly end.
    const linger abort{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(peer);
    ::close(listener);

    ASSERT_TRUE(cat->waitForFinished(10000)) << "sockcat did not end after the reset";
    EXPECT_EQ(cat->exitStatus(), QProcess::NormalExit);
    const QString errors = QString::fromLocal8Bit(cat->readAllStandardError());
    // A reset that beats the data to sockcat is an error; one after it is read may look
    // like the end of the stream. Either way the end is clean: one line, or none and 0.
    if (cat->exitCode() == 0) {
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    } else {
        EXPECT_EQ(cat->exitCode(), 1);
        EXPECT_EQ(errors, QStringLiteral("sockcat: Connection reset by peer. (10054)\n")) << errors.toStdString();
    }
}

TEST_F(SockcatHostileTest, SilentPeersNeitherSpinNorGrow)
{
    // A TCP listener whose one client connects and says nothing, and a client whose
    // server accepts and says nothing: sockcat waits without using the processor.
    const int port = FreePort(SOCK_STREAM);
    auto listening = Start({"-l", QString::number(port)});
    const sockaddr_in to = Loopback(port);
    int client = -1;
    ASSERT_TRUE(WaitFor([&] {
        // A socket whose connect was refused is not tried again; a fresh one is.
        if (client >= 0)
            ::close(client);
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return ::connect(client, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0;
    }));

    int serverPort = 0;
    const int server = BoundSocket(SOCK_STREAM, &serverPort);
    ASSERT_EQ(::listen(server, 1), 0);
    auto connecting = Start({"127.0.0.1", QString::number(serverPort)});
    const int accepted = ::accept(server, nullptr, nullptr);
    ASSERT_GE(accepted, 0);

    QThread::msleep(300);
    const long ticksBefore = CpuTicks(listening->processId()) + CpuTicks(connecting->processId());
    QThread::msleep(2000);
    const long ticksAfter = CpuTicks(listening->processId()) + CpuTicks(connecting->processId());
    EXPECT_EQ(listening->state(), QProcess::Running);
    EXPECT_EQ(connecting->state(), QProcess::Running);
    // Both together under a tenth of the two seconds (ticks are 1/100 s on Linux).
    EXPECT_LT(ticksAfter - ticksBefore, 20) << "sockcat spins while its peer is silent";
    EXPECT_LT(StatusKiB(listening->processId(), "VmHWM:"), kMemoryBoundKiB * 2);

    // When the silent peers leave, sockcat ends as at any end of stream.
    ::close(client);
    ::close(accepted);
    ::close(server);
    ASSERT_TRUE(listening->waitForFinished(10000));
    ASSERT_TRUE(connecting->waitForFinished(10000));
    EXPECT_EQ(listening->exitCode(), 0) << listening->readAllStandardError().toStdString();
    EXPECT_EQ(connecting->exitCode(), 0) << connecting->readAllStandardError().toStdString();
}

} // namespace
