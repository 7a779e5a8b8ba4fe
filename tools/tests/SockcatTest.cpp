// sockcat against socat on loopback: 16 MiB moved intact over TCP in both
// directions and through its echo, over UDP paced so that no datagram overflows a
// receive queue, its one-line error reports, input it could not deliver, and its
// memory with a peer that never reads.
#include "RawSocket.h"
#include "Wait.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

constexpr qint64 kTotal = 16 << 20;

int FreePort(int type)
{
    return testsupport::FreePort(type == SOCK_STREAM ? testsupport::RawSocket::Kind::Stream
                                                     : testsupport::RawSocket::Kind::Datagram);
}

// Whether something is bound to the port, listening for TCP, as the kernel lists it.
bool IsBound(int port, bool tcp)
{
    QFile table(tcp ? "/proc/net/tcp" : "/proc/net/udp");
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QString portHex = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 3 && f[1].endsWith(portHex.toLatin1()) && (!tcp || f[3] == "0A"))
            return true;
    }
    return false;
}

bool WaitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    return testsupport::WaitUntil(done, timeoutMs);
}

// Random bytes; with lines set, printable lines of up to 1000 bytes, each ending in
// a newline, so that every line is one datagram.
QByteArray Payload(bool lines)
{
    QByteArray data(kTotal, Qt::Uninitialized);
    auto *rng = QRandomGenerator::global();
    for (qint64 i = 0; i < kTotal; ++i)
        data[i] = static_cast<char>(lines ? 'a' + rng->bounded(26) : rng->bounded(256));
    if (lines)
        for (qint64 i = 999; i < kTotal; i += 1000)
            data[i] = '\n';
    data[kTotal - 1] = '\n';
    return data;
}

struct SockcatTest : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path(const QString &name) const { return dir.filePath(name); }

    QString WriteInput(const QByteArray &data)
    {
        QFile f(Path("in"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return f.fileName();
    }

    QByteArray ReadOutput(const QString &name = "out") const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    qint64 OutputSize(const QString &name = "out") const { return QFileInfo(Path(name)).size(); }

    std::unique_ptr<QProcess> Start(const QString &program, const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProgram(program);
        p->setArguments(args);
        return p;
    }

    static void Finished(QProcess &p, int status, int timeoutMs = 60000)
    {
        ASSERT_TRUE(p.waitForFinished(timeoutMs)) << p.program().toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), status) << p.readAllStandardError().toStdString();
    }

    // Writes the payload to p's standard input a block at a time, letting the
    // receiver catch up (its output reaching what was written) before the next block.
    void Paced(QProcess &p, const QByteArray &data, const QString &outName)
    {
        constexpr qint64 kBlock = 64000; // whole lines
        for (qint64 at = 0; at < data.size(); at += kBlock) {
            const qint64 n = std::min(kBlock, data.size() - at);
            p.write(data.constData() + at, n);
            ASSERT_TRUE(p.waitForBytesWritten(10000));
            ASSERT_TRUE(WaitFor([&] { return OutputSize(outName) >= at + n; })) << "stalled at " << at;
        }
    }

    // UDP: the sender's input goes out paced, the sender ends when its input does, then
    // the receiver, which has no end of its own, is stopped.
    void SendPacedThenStop(QProcess &sender, QProcess &receiver, const QByteArray &data)
    {
        ASSERT_TRUE(sender.waitForStarted());
        Paced(sender, data, "out");
        sender.closeWriteChannel();
        Finished(sender, 0);
        receiver.terminate();
        receiver.waitForFinished();
    }

    QTemporaryDir dir;
    const QString sockcat = QStringLiteral(SOCKCAT_PATH);
};

TEST_F(SockcatTest, TcpClientReceivesEverythingUntilThePeerCloses)
{
    const QByteArray data = Payload(false);
    const int port = FreePort(SOCK_STREAM);
    auto server =
        Start("socat", {"-u", "OPEN:" + WriteInput(data), QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1").arg(port)});
    server->start();
    ASSERT_TRUE(WaitFor([&] { return IsBound(port, true); }));
    auto cat = Start(sockcat, {"127.0.0.1", QString::number(port)});
    cat->setStandardInputFile(QProcess::nullDevice());
    cat->setStandardOutputFile(Path("out"));
    cat->start();
    Finished(*cat, 0);
    Finished(*server, 0);
    EXPECT_TRUE(ReadOutput() == data);
}

// Mended: sockcat never told the peer that its input had ended, so a peer that reads
// until the end of the stream waited for ever, and sockcat with it.
TEST_F(SockcatTest, TcpClientHalfClosesAtTheEndOfItsInputAndEndsWhenThePeerCloses)
{
    const QByteArray data = Payload(false);
    const int port = FreePort(SOCK_STREAM);
    auto server = Start(
        "socat", {"-u", QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1").arg(port), "OPEN:" + Path("out") + ",creat"});
    server->start();
    ASSERT_TRUE(WaitFor([&] { return IsBound(port, true); }));
    auto cat = Start(sockcat, {"127.0.0.1", QString::number(port)});
    cat->setStandardInputFile(WriteInput(data));
    cat->setStandardOutputFile(Path("received"));
    cat->start();
    Finished(*cat, 0);
    Finished(*server, 0);
    EXPECT_TRUE(ReadOutput() == data) << ReadOutput().size() << " of " << data.size() << " bytes arrived";
    EXPECT_TRUE(ReadOutput("received").isEmpty());
}

TEST_F(SockcatTest, TcpListenerTakesOneConnection)
{
    const QByteArray data = Payload(false);
    const int port = FreePort(SOCK_STREAM);
    auto cat = Start(sockcat, {"-l", QString::number(port)});
    cat->setStandardInputFile(QProcess::nullDevice());
    cat->setStandardOutputFile(Path("out"));
    cat->start();
    ASSERT_TRUE(WaitFor([&] { return IsBound(port, true); }));
    auto client = Start("socat", {"-u", "OPEN:" + WriteInput(data), QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
    client->start();
    Finished(*client, 0);
    Finished(*cat, 0);
    EXPECT_TRUE(ReadOutput() == data);
}

TEST_F(SockcatTest, TcpEchoSendsEverythingBack)
{
    const QByteArray data = Payload(false);
    const int port = FreePort(SOCK_STREAM);
    auto cat = Start(sockcat, {"-l", QString::number(port), "-e"});
    cat->start();
    ASSERT_TRUE(WaitFor([&] { return IsBound(port, true); }));
    auto client = Start("socat", {"-t", "30", "STDIO", QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
    client->setStandardInputFile(WriteInput(data));
    client->setStandardOutputFile(Path("out"));
    client->start();
    Finished(*cat, 0);
    Finished(*client, 0);
    EXPECT_TRUE(ReadOutput() == data);
}

// A peer that takes the first MiB and then resets the connection: what sockcat could
// not deliver is counted, and the run fails.
TEST_F(SockcatTest, UndeliveredInputIsCountedAndEndsWithStatusOne)
{
    const QByteArray data = Payload(false);
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(listening, reinterpret_cast<sockaddr *>(&a), &len);
    auto cat = Start(sockcat, {"127.0.0.1", QString::number(ntohs(a.sin_port))});
    cat->setStandardInputFile(WriteInput(data));
    cat->start();
    const int peer = ::accept(listening, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    std::vector<char> buffer(1 << 20);
    for (size_t got = 0; got < buffer.size();) {
        const ssize_t n = ::recv(peer, buffer.data() + got, buffer.size() - got, 0);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    const linger reset{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(peer);
    ::close(listening);
    Finished(*cat, 1);
    const QString err = QString::fromLocal8Bit(cat->readAllStandardError());
    const auto match = QRegularExpression(QStringLiteral("^sockcat: .+\\. \\((10054|10058)\\)\n"
                                                         "sockcat: (\\d+) bytes of input were not sent\n$"))
                           .match(err);
    ASSERT_TRUE(match.hasMatch()) << err.toStdString();
    const qint64 unsent = match.captured(2).toLongLong();
    EXPECT_GT(unsent, 0);
    EXPECT_LE(unsent, kTotal - (1 << 20));
}

// Resident memory of a running process, in KiB: the current size or its peak.
qint64 StatusKiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Mended: the echo fetched and queued whatever arrived, so a peer that sends and never
// reads grew sockcat by hundreds of MiB a second.
TEST_F(SockcatTest, TcpEchoStaysSmallWhenThePeerNeverReads)
{
    const int port = FreePort(SOCK_STREAM);
    auto cat = Start(sockcat, {"-l", QString::number(port), "-e"});
    cat->start();
    ASSERT_TRUE(WaitFor([&] { return IsBound(port, true); }));
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    QThread::msleep(200);
    const qint64 before = StatusKiB(cat->processId(), "VmRSS:");
    ASSERT_GT(before, 0);
    // As much as the connection takes for three seconds, at most 1 GiB.
    const std::vector<char> block(1 << 16, 'e');
    qint64 sent = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000 && sent < (qint64{1} << 30)) {
        const ssize_t n = ::send(peer, block.data(), block.size(), MSG_DONTWAIT);
        if (n > 0)
            sent += n;
        else
            QThread::msleep(5);
    }
    const qint64 peak = StatusKiB(cat->processId(), "VmHWM:");
    EXPECT_LT(peak - before, 48 * 1024) << "sockcat grew from " << before << " to " << peak << " KiB";
    EXPECT_LT(sent, qint64{256} << 20) << "the peer is held back";
    cat->kill();
    cat->waitForFinished();
    ::close(peer);
}

TEST_F(SockcatTest, UdpLinesReachSocatAsDatagrams)
{
    const QByteArray data = Payload(true);
    const int port = FreePort(SOCK_DGRAM);
    auto server = Start(
        "socat", {"-u", QStringLiteral("UDP-RECV:%1,bind=127.0.0.1").arg(port), "OPEN:" + Path("out") + ",creat"});
    server->start();
    ASSERT_TRUE(WaitFor([&] { return IsBound(port, false); }));
    auto cat = Start(sockcat, {"-u", "127.0.0.1", QString::number(port)});
    cat->start();
    SendPacedThenStop(*cat, *server, data);
    EXPECT_TRUE(ReadOutput() == data);
}

TEST_F(SockcatTest, UdpListenerPrintsEachDatagram)
{
    const QByteArray data = Payload(true);
    const int port = FreePort(SOCK_DGRAM);
    auto cat = Start(sockcat, {"-u", "-l", QString::number(port)});
    cat->setStandardOutputFile(Path("out"));
    cat->start();
    ASSERT_TRUE(WaitFor([&] { return IsBound(port, false); }));
    auto client = Start("socat", {"-u", "STDIN", QStringLiteral("UDP:127.0.0.1:%1").arg(port)});
    client->start();
    SendPacedThenStop(*client, *cat, data);
    EXPECT_TRUE(ReadOutput() == data);
}

TEST_F(SockcatTest, UdpEchoAnswersEachSender)
{
    const QByteArray data = Payload(true);
    const int port = FreePort(SOCK_DGRAM);
    auto cat = Start(sockcat, {"-u", "-l", QString::number(port), "-e"});
    cat->start();
    ASSERT_TRUE(WaitFor([&] { return IsBound(port, false); }));
    auto client = Start("socat", {"-t", "2", "STDIO", QStringLiteral("UDP:127.0.0.1:%1").arg(port)});
    client->setStandardOutputFile(Path("out"));
    client->start();
    SendPacedThenStop(*client, *cat, data);
    EXPECT_TRUE(ReadOutput() == data);
}

TEST_F(SockcatTest, FailuresEndWithOneLineAndStatusOne)
{
    const QRegularExpression refused(QStringLiteral("^sockcat: Connection refused\\. \\(10061\\)\\n$"));
    const QRegularExpression unknown(QStringLiteral("^sockcat: .+\\. \\(1100[1-4]\\)\\n$"));
    const std::vector<std::pair<QStringList, QRegularExpression>> cases = {
        {{"127.0.0.1", QString::number(FreePort(SOCK_STREAM))}, refused},
        {{"no-such-host.invalid", "80"}, unknown},
    };
    for (const auto &[args, expected] : cases) {
        auto cat = Start(sockcat, args);
        cat->setStandardInputFile(QProcess::nullDevice());
        cat->start();
        ASSERT_TRUE(cat->waitForFinished(20000));
        EXPECT_EQ(cat->exitCode(), 1);
        const QString err = QString::fromLocal8Bit(cat->readAllStandardError());
        EXPECT_TRUE(expected.match(err).hasMatch()) << err.toStdString();
    }
    auto usage = Start(sockcat, {"-e", "1"});
    usage->start();
    ASSERT_TRUE(usage->waitForFinished(10000));
    EXPECT_EQ(usage->exitCode(), 2);
}

// --help and --version print and end at once, but only as the whole first argument.
TEST_F(SockcatTest, HelpAndVersionPrintOnlyAsTheFirstArgument)
{
    struct Case {
        QStringList args;
        int status;
        QString output; // a pattern of all of standard output
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "^usage: sockcat \\[-u\\] HOST PORT\n(.|\n)*--version(.|\n)*sockcat\\(1\\)\\.\n$"},
        {{"--version", "127.0.0.1", "1"},
         0,
         "^sockcat \\(Nivalis\\) " + QRegularExpression::escape(QStringLiteral(NIVALIS_VERSION)) + "\n$"},
        {{"-u", "--help"}, 2, "^$"},
        {{"--versions"}, 2, "^$"},
    };
    for (const Case &c : cases) {
        auto cat = Start(sockcat, c.args);
        cat->setStandardInputFile(QProcess::nullDevice());
        cat->start();
        ASSERT_TRUE(cat->waitForFinished(10000));
        EXPECT_EQ(cat->exitCode(), c.status) << c.args.join(' ').toStdString();
        const QString out = QString::fromLocal8Bit(cat->readAllStandardOutput());
        EXPECT_TRUE(QRegularExpression(c.output).match(out).hasMatch()) << out.toStdString();
    }
    // A text that cannot be written is a failure, not a success.
    auto full = Start(sockcat, {"--help"});
    full->setStandardOutputFile(QStringLiteral("/dev/full"));
    full->start();
    ASSERT_TRUE(full->waitForFinished(10000));
    EXPECT_EQ(full->exitCode(), 1);
}

} // namespace
