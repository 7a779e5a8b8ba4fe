// sockcat against socat on loopback: 16 MiB moved intact over TCP in both
// directions and through its echo, over UDP paced so that no datagram overflows a
// receive queue, and its one-line error reports.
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

namespace {

constexpr qint64 kTotal = 16 << 20;

int FreePort(int type)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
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
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QThread::msleep(5);
    return done();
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
    auto server = Start("socat", {"-u", "OPEN:" + WriteInput(data), QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1").arg(port)});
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

TEST_F(SockcatTest, TcpClientSendsAllOfItsInputThenEndsWhenThePeerCloses)
{
    // The peer closes by itself after 2 s without traffic (sockcat has no half-close to
    // tell it the input ended); everything must have gone out before then, and sockcat
    // ends with status 0 on that close.
    const QByteArray data = Payload(false);
    const int port = FreePort(SOCK_STREAM);
    auto server = Start("socat", {"-u", "-T", "2", QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1").arg(port),
                                  "OPEN:" + Path("out") + ",creat"});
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

TEST_F(SockcatTest, UdpLinesReachSocatAsDatagrams)
{
    const QByteArray data = Payload(true);
    const int port = FreePort(SOCK_DGRAM);
    auto server = Start("socat", {"-u", QStringLiteral("UDP-RECV:%1,bind=127.0.0.1").arg(port),
                                  "OPEN:" + Path("out") + ",creat"});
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

} // namespace
