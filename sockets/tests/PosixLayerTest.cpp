/*
 * Checks the POSIX side of the socket layer against the Windows Sockets behaviour it follows.
 * errno and getaddrinfo codes map to Windows numbers, addresses parse as inet_addr does, and
 * blocking calls report failures through LastError. Readiness is recorded by a RecordingSink after
 * PumpUntil or Pump has run the loop. FD_READ, FD_WRITE and FD_ACCEPT are told once and re-armed
 * only by the matching call, and FD_CLOSE comes once, after the bytes. StreamPair gives the
 * readiness tests a pair connected through the asynchronous connect and accept. The look-up tests
 * drive AsyncGetHostByName through LookupService, with a gated resolver that pins down
 * cancellation and the worker bound.
 */
#include "LayerSupport.h"

#include "posix/ErrorMapping.h"
#include "posix/LookupService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <dirent.h>
#include <mutex>
#include <cstring>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace socklayer;
using testsupport::Loopback;
using testsupport::PortOf;
using testsupport::PumpUntil;
using testsupport::RecordingSink;

namespace {

// A listening stream socket on an ephemeral loopback port.
int32_t MakeListener()
{
    // Port 0 lets the system choose a free port, which PortOf reads back. EXPECT is used instead
    // of ASSERT because gtest's ASSERT macros only work in functions returning void.
    const int32_t h = CreateSocket(SocketKind::Stream);
    EXPECT_EQ(Bind(h, Loopback(0)), 0);
    EXPECT_EQ(Listen(h, 5), 0);
    return h;
}

// A connected client/server pair, the client watched by sink, the server (taken
// with Accept from a watched listener) inheriting that watch.
struct StreamPair {
    // The listener and the client are both selected before the connect, so that FD_ACCEPT and
    // FD_CONNECT are recorded rather than missed.
    explicit StreamPair(RecordingSink &sink)
    {
        listener = MakeListener();
        EXPECT_EQ(sink.Select(listener), 0);
        client = CreateSocket(SocketKind::Stream);
        EXPECT_EQ(sink.Select(client), 0);
        // A selected stream socket's connect returns kSocketError with 10035, the number
        // EWOULDBLOCK maps to, even on loopback; the outcome arrives only as FD_CONNECT.
        EXPECT_EQ(Connect(client, Loopback(PortOf(listener))), kSocketError);
        EXPECT_EQ(LastError(), 10035);
        EXPECT_TRUE(PumpUntil([&] { return sink.Count(client, FD_CONNECT) && sink.Count(listener, FD_ACCEPT); }));
        // Accept is called only once FD_ACCEPT was recorded, so a connection is known to wait.
        server = Accept(listener, nullptr);
        EXPECT_GE(server, 0);
    }
    // A test that closes one end itself sets that member to -1, so the destructor does not close
    // the number a second time.
    ~StreamPair()
    {
        for (int32_t h : {client, server, listener})
            if (h >= 0)
                CloseSocket(h);
    }
    // -1 marks a handle that is not open.
    int32_t listener = -1;
    int32_t client = -1;
    int32_t server = -1;
};

} // namespace

TEST(PosixErrors, ErrnoMapsOntoWindowsSocketsNumbers)
{
    const std::pair<int, int32_t> rows[] = {
        {EWOULDBLOCK, 10035}, {EAGAIN, 10035},        {EINPROGRESS, 10036},  {EINVAL, 10022},
        {EADDRINUSE, 10048},  {EADDRNOTAVAIL, 10049}, {ENETUNREACH, 10051},  {ECONNRESET, 10054},
        {ENOTCONN, 10057},    {ETIMEDOUT, 10060},     {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
        {EMSGSIZE, 10040},    {EAFNOSUPPORT, 10047},  {EACCES, 10013},       {EMFILE, 10024},
        {ENOBUFS, 10055},     {EBADF, 10038},         {ENOTSOCK, 10038},     {EINTR, 10004},
        {EALREADY, 10037},    {EISCONN, 10056},       {ECONNABORTED, 10053}, {EPIPE, 10058},
    };
    // strerror names the errno in the failure message, so a wrong row is readable.
    for (const auto &[e, number] : rows)
        EXPECT_EQ(ErrnoToWinsock(e), number) << std::strerror(e);
    // An errno without a counterpart must still read as a failure.
    EXPECT_NE(ErrnoToWinsock(EDOM), 0);
}

TEST(PosixErrors, GetaddrinfoMapsOntoHostErrors)
{
    const std::pair<int, int32_t> rows[] = {
        {EAI_NONAME, 11001}, {EAI_AGAIN, 11002}, {EAI_FAIL, 11003}, {EAI_NODATA, 11004}, {EAI_ADDRFAMILY, 11004},
    };
    for (const auto &[e, number] : rows)
        EXPECT_EQ(GaiToWinsock(e), number) << gai_strerror(e);
    // EAI_SYSTEM means the real reason lies in errno; with errno cleared, the mapping must still
    // give a non-zero number.
    errno = 0;
    EXPECT_NE(GaiToWinsock(EAI_SYSTEM), 0);
}

TEST(PosixAddresses, InetAddrFollowsTheClassicParser)
{
    // hostOrder is compared after ntohl, since InetAddr gives network order.
    struct Row {
        const char *text;
        uint32_t hostOrder;
    };
    const Row rows[] = {
        {"127.0.0.1", 0x7F000001},  {"10.17.32.16", 0x0A112010}, {"0.0.0.0", 0},
        {"1.0.0.0", 0x01000000},    {"127.1", 0x7F000001},       {"10.1.258", 0x0A010102},
        {"3232235777", 0xC0A80101}, {"0x7f.0.0.1", 0x7F000001},  {"0177.0.0.01", 0x7F000001},
        {"0xC0A80101", 0xC0A80101}, {"", INADDR_NONE},           {"255.255.255.255", INADDR_NONE},
        {"256.0.0.1", INADDR_NONE}, {"1.2.3.4.5", INADDR_NONE},  {"1.2.3.", INADDR_NONE},
        {".1.2.3", INADDR_NONE},    {"1..2.3", INADDR_NONE},     {"08.1.1.1", INADDR_NONE},
        {"localhost", INADDR_NONE}, {"1.2.3.4x", INADDR_NONE},   {"1.2.65536", INADDR_NONE},
        {"0x", INADDR_NONE},        {" 1.2.3.4", INADDR_NONE},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ntohl(InetAddr(row.text)), row.hostOrder) << '"' << row.text << '"';
    // Formatting a parsed address gives back the same text.
    EXPECT_EQ(InetNtoa(InetAddr("10.17.32.16")), "10.17.32.16");
}

TEST(PosixAddresses, BlockingLookUpsGiveFirstIPv4Address)
{
    uint32_t address = 0;
    // On success the call returns 0 and writes the address; "localhost" is expected to resolve to
    // 127.0.0.1.
    ASSERT_EQ(GetHostByName("localhost", &address), 0);
    EXPECT_EQ(InetNtoa(address), "127.0.0.1");
    // A dotted address comes back as itself.
    ASSERT_EQ(GetHostByName("127.0.0.2", &address), 0);
    EXPECT_EQ(InetNtoa(address), "127.0.0.2");
    // A malformed name fails for certain without asking any name server.
    EXPECT_EQ(GetHostByName("no..such..host", &address), 11001);
    // The returned number and LastError agree.
    EXPECT_EQ(LastError(), 11001);

    std::string name;
    ASSERT_EQ(GetHostName(&name), 0);
    EXPECT_FALSE(name.empty());
}

TEST(PosixCalls, FailuresReportWindowsNumbers)
{
    const int32_t a = CreateSocket(SocketKind::Datagram);
    ASSERT_EQ(Bind(a, Loopback(0)), 0);
    const int32_t b = CreateSocket(SocketKind::Datagram);
    // b asks for the port a holds, so the bind fails with 10048, the number EADDRINUSE maps to.
    EXPECT_EQ(Bind(b, Loopback(PortOf(a))), kSocketError);
    EXPECT_EQ(LastError(), 10048);
    // A socket that is already bound refuses a second bind.
    EXPECT_EQ(Bind(a, Loopback(0)), kSocketError);
    // 10022 is the number EINVAL maps to.
    EXPECT_EQ(LastError(), 10022);
    EXPECT_EQ(Listen(a, 5), kSocketError);
    EXPECT_EQ(LastError(), 10045);
    // Nothing has been sent to a, so the receive returns at once with 10035 instead of blocking,
    // although no AsyncSelect was made.
    char byte = 0;
    EXPECT_EQ(RecvFrom(a, &byte, 1, false, nullptr), kSocketError);
    EXPECT_EQ(LastError(), 10035);
    // Nothing may leave the namespace: an outside address has no route here.
    EXPECT_EQ(SendTo(a, "x", 1, SocketAddress{InetAddr("10.17.32.16"), 25002}), kSocketError);
    EXPECT_EQ(LastError(), 10051);
    EXPECT_EQ(CloseSocket(a), 0);
    // Closing the same handle twice fails with 10038, EBADF's number. This holds only because no
    // socket was created in between that could take the freed number again.
    EXPECT_EQ(CloseSocket(a), kSocketError);
    EXPECT_EQ(LastError(), 10038);
    CloseSocket(b);
}

TEST(PosixCalls, OptionsAndPendingBytes)
{
    const int32_t u = CreateSocket(SocketKind::Datagram);
    const int32_t t = CreateSocket(SocketKind::Stream);
    int32_t value = 0;
    // 65507 is 65535 less the 8-byte UDP header and the 20-byte IPv4 header.
    ASSERT_EQ(GetOption(u, SocketOption::MaxMessageSize, &value), 0);
    EXPECT_EQ(value, 65507);
    // A stream socket has no such size, and the option is refused with 10042.
    EXPECT_EQ(GetOption(t, SocketOption::MaxMessageSize, &value), kSocketError);
    EXPECT_EQ(LastError(), 10042);
    ASSERT_EQ(GetOption(t, SocketOption::SendBuffer, &value), 0);
    EXPECT_GT(value, 0);
    ASSERT_EQ(SetOption(u, SocketOption::Broadcast, 1), 0);
    ASSERT_EQ(GetOption(u, SocketOption::Broadcast, &value), 0);
    // Only non-zero is required, not the exact value that was set.
    EXPECT_NE(value, 0);

    ASSERT_EQ(Bind(u, Loopback(0)), 0);
    const int32_t s = CreateSocket(SocketKind::Datagram);
    // s was never bound, so its send binds it implicitly; PortOf(s) later gives that port as the
    // sender's.
    ASSERT_EQ(SendTo(s, "0123456789", 10, Loopback(PortOf(u))), 10);
    ASSERT_EQ(SendTo(s, "abc", 3, Loopback(PortOf(u))), 3);
    uint32_t pending = 0;
    // Polled with the loop running, because the datagram may not have arrived when the send
    // returns.
    ASSERT_TRUE(PumpUntil([&] { return PendingBytes(u, &pending) == 0 && pending > 0; }));
    // The size of the first datagram, not of all that wait.
    EXPECT_EQ(pending, 10u);

    // A short receive cuts the datagram off and says so; the sender is still known.
    char buffer[4] = {};
    SocketAddress from;
    // The datagram holds 10 bytes and the buffer 4. The call fails with 10040 (EMSGSIZE's number),
    // yet fills the 4 bytes and the sender. The true argument leaves the datagram waiting, as the
    // next call shows.
    EXPECT_EQ(RecvFrom(u, buffer, 4, true, &from), kSocketError);
    EXPECT_EQ(LastError(), 10040);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(from.port, PortOf(s));
    EXPECT_EQ(InetNtoa(from.address), "127.0.0.1");
    // The same 10-byte datagram is met again, but this receive takes it, so the rest is lost and
    // the next call gets "abc".
    EXPECT_EQ(RecvFrom(u, buffer, 4, false, &from), kSocketError);
    EXPECT_EQ(LastError(), 10040);
    ASSERT_EQ(RecvFrom(u, buffer, 4, false, &from), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    for (int32_t h : {u, t, s})
        CloseSocket(h);
}

TEST(PosixReadiness, DatagramReadIsReportedAgainOnlyAfterAReceive)
{
    RecordingSink sink;
    const int32_t u = CreateSocket(SocketKind::Datagram);
    ASSERT_EQ(Bind(u, Loopback(0)), 0);
    ASSERT_EQ(sink.Select(u), 0);
    const int32_t s = CreateSocket(SocketKind::Datagram);
    SendTo(s, "one", 3, Loopback(PortOf(u)));
    SendTo(s, "two", 3, Loopback(PortOf(u)));
    // Two datagrams wait, but only one FD_READ is told until a receive re-arms it.
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(u, FD_READ) == 1; }));
    testsupport::Pump();
    EXPECT_EQ(sink.Count(u, FD_READ), 1) << "two datagrams waiting, but no receive yet";

    char buffer[8];
    ASSERT_EQ(RecvFrom(u, buffer, sizeof buffer, false, nullptr), 3);
    // The first receive re-armed FD_READ, and "two" still waits, so a second one comes.
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(u, FD_READ) == 2; }));
    ASSERT_EQ(RecvFrom(u, buffer, sizeof buffer, false, nullptr), 3);
    testsupport::Pump();
    EXPECT_EQ(sink.Count(u, FD_READ), 2) << "nothing left to report";
    // No FD_WRITE is told for this bound datagram socket.
    EXPECT_EQ(sink.Count(u, FD_WRITE), 0);
    // Every record carries the message number that Select passed.
    for (const auto &m : sink.records)
        EXPECT_EQ(m.msg, kSocketEventMessage);
    CloseSocket(u);
    CloseSocket(s);
}

TEST(PosixReadiness, ConnectAcceptWriteReadAndClose)
{
    RecordingSink sink;
    StreamPair pair(sink);
    // The error sits in the high 16 bits of lParam, so 0 here means the connect succeeded.
    EXPECT_EQ(sink.ErrorOf(pair.client, FD_CONNECT), 0);
    // Each connected end is told FD_WRITE once, as soon as it can send.
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(pair.client, FD_WRITE) && sink.Count(pair.server, FD_WRITE); }));

    // The accept re-armed FD_ACCEPT, so a second connection is offered; a third
    // one waits until the listener accepts again.
    const int32_t second = CreateSocket(SocketKind::Stream);
    Connect(second, Loopback(PortOf(pair.listener)));
    // The count reaches 2 because StreamPair's Accept re-armed FD_ACCEPT.
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(pair.listener, FD_ACCEPT) == 2; }));
    const int32_t third = CreateSocket(SocketKind::Stream);
    Connect(third, Loopback(PortOf(pair.listener)));
    // third's connection waits too, but no accept has been made since, so FD_ACCEPT stays at 2.
    testsupport::Pump();
    EXPECT_EQ(sink.Count(pair.listener, FD_ACCEPT), 2);

    ASSERT_EQ(Send(pair.client, "hello", 5), 5);
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(pair.server, FD_READ) == 1; }));
    ASSERT_EQ(Send(pair.client, "world", 5), 5);
    testsupport::Pump();
    EXPECT_EQ(sink.Count(pair.server, FD_READ), 1) << "FD_READ comes back only after a receive";

    char buffer[16];
    // Taking 3 of the 10 waiting bytes re-arms FD_READ, and 7 remain, so it is told again.
    ASSERT_EQ(Recv(pair.server, buffer, 3, false), 3);
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(pair.server, FD_READ) == 2; }));

    // The peer's close is told once, after the bytes are gone.
    ::shutdown(pair.client, SHUT_WR);
    testsupport::Pump();
    EXPECT_EQ(sink.Count(pair.server, FD_CLOSE), 0) << "bytes still wait";
    // The 16-byte buffer takes the 7 remaining bytes; with nothing left but the end, FD_CLOSE
    // follows.
    ASSERT_EQ(Recv(pair.server, buffer, sizeof buffer, false), 7);
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(pair.server, FD_CLOSE) == 1; }));
    // An orderly end carries error 0.
    EXPECT_EQ(sink.ErrorOf(pair.server, FD_CLOSE), 0);
    // Receives after the end return 0 and tell nothing new.
    EXPECT_EQ(Recv(pair.server, buffer, sizeof buffer, false), 0);
    testsupport::Pump();
    EXPECT_EQ(sink.Count(pair.server, FD_CLOSE), 1);

    // Accepting second re-arms FD_ACCEPT, and third, still waiting, is told as the third one.
    const int32_t taken = Accept(pair.listener, nullptr);
    ASSERT_GE(taken, 0);
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(pair.listener, FD_ACCEPT) == 3; }));
    for (int32_t h : {second, third, taken})
        CloseSocket(h);
}

namespace {

// Acts as a Windows owner of h: receives on every FD_READ it is told, until FD_CLOSE
// comes or the loop gives up. Gives the bytes received.
std::string ReceiveUntilClose(RecordingSink &sink, int32_t h)
{
    // handled counts the FD_READ records already answered. Each gets exactly one receive, as a
    // Windows owner would make, because each receive re-arms the next FD_READ.
    std::string bytes;
    int handled = 0;
    PumpUntil([&] {
        while (handled < sink.Count(h, FD_READ)) {
            ++handled;
            char buffer[64];
            const int32_t n = Recv(h, buffer, sizeof buffer, false);
            if (n > 0)
                bytes.append(buffer, static_cast<size_t>(n));
        }
        // The loop ends on FD_CLOSE, or when PumpUntil's time runs out.
        return sink.Count(h, FD_CLOSE) > 0;
    });
    return bytes;
}

} // namespace

TEST(PosixReadiness, CloseIsToldOnceAfterTheOwnerDrainsTheBytesInOneGo)
{
    RecordingSink sink;
    StreamPair pair(sink);
    ASSERT_EQ(Send(pair.client, "hello", 5), 5);
    ::shutdown(pair.client, SHUT_WR);
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(pair.server, FD_READ) == 1; }));
    testsupport::Pump();
    EXPECT_EQ(sink.Count(pair.server, FD_CLOSE), 0) << "bytes still wait";

    // A receive that takes exactly what waits leaves only the end behind.
    char buffer[5];
    // Exactly the 5 waiting bytes are taken, so only the end of stream is left.
    ASSERT_EQ(Recv(pair.server, buffer, sizeof buffer, false), 5);
    // Any FD_READ answered here finds only the end, so the result is empty.
    EXPECT_EQ(ReceiveUntilClose(sink, pair.server), "");
    ASSERT_EQ(sink.Count(pair.server, FD_CLOSE), 1);
    EXPECT_EQ(sink.ErrorOf(pair.server, FD_CLOSE), 0);

    // Nothing is told after the close, however often the owner receives.
    EXPECT_EQ(Recv(pair.server, buffer, sizeof buffer, false), 0);
    // Neither a plain nor a peeking receive at the end tells FD_CLOSE again.
    EXPECT_EQ(Recv(pair.server, buffer, sizeof buffer, true), 0);
    testsupport::Pump();
    EXPECT_EQ(sink.Count(pair.server, FD_CLOSE), 1);
    // FD_READ is not told again after the close either.
    const int reads = sink.Count(pair.server, FD_READ);
    testsupport::Pump();
    EXPECT_EQ(sink.Count(pair.server, FD_READ), reads);
}

TEST(PosixReadiness, BulkBytesComeBeforeTheSingleClose)
{
    RecordingSink sink;
    StreamPair pair(sink);
    // Several buffers' worth, so that most receives fill the owner's buffer.
    std::string sent;
    // 40 pieces of 16 bytes, each a hex digit followed by 15 dots, so a dropped or reordered piece
    // shows. The 640 bytes are ten times ReceiveUntilClose's 64-byte buffer.
    for (int i = 0; i < 40; ++i)
        sent += "0123456789abcdef"[i % 16] + std::string(15, '.');
    ASSERT_EQ(Send(pair.client, sent.data(), static_cast<int32_t>(sent.size())), static_cast<int32_t>(sent.size()));
    // A full close instead of a shutdown. Clearing pair.client keeps the destructor from closing
    // the number again.
    ASSERT_EQ(CloseSocket(pair.client), 0);
    pair.client = -1;
    EXPECT_EQ(ReceiveUntilClose(sink, pair.server), sent);
    ASSERT_EQ(sink.Count(pair.server, FD_CLOSE), 1);
    EXPECT_EQ(sink.ErrorOf(pair.server, FD_CLOSE), 0);
    // The close is the last record of the socket.
    int32_t last = 0;
    // Keeps the event of the server's last record, which must be the close.
    for (const auto &m : sink.records)
        if (m.wParam == pair.server)
            last = m.lParam & 0xFFFF;
    EXPECT_EQ(last, FD_CLOSE);
}

TEST(PosixReadiness, ResetAfterAFullReceiveIsACloseWith10054)
{
    RecordingSink sink;
    StreamPair pair(sink);
    ASSERT_EQ(Send(pair.client, "hello", 5), 5);
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(pair.server, FD_READ) == 1; }));
    char buffer[5];
    ASSERT_EQ(Recv(pair.server, buffer, sizeof buffer, false), 5);
    // A linger of on with zero time makes the close reset the connection instead of ending it in
    // order.
    const linger hard{1, 0};
    ::setsockopt(pair.client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ASSERT_EQ(CloseSocket(pair.client), 0);
    pair.client = -1;
    EXPECT_EQ(ReceiveUntilClose(sink, pair.server), "");
    ASSERT_EQ(sink.Count(pair.server, FD_CLOSE), 1);
    // 10054 is the number ECONNRESET maps to.
    EXPECT_EQ(sink.ErrorOf(pair.server, FD_CLOSE), 10054);
    testsupport::Pump();
    // The reset is told only once.
    EXPECT_EQ(sink.Count(pair.server, FD_CLOSE), 1);
}

TEST(PosixReadiness, ResetIsACloseWith10054)
{
    RecordingSink sink;
    StreamPair pair(sink);
    const linger hard{1, 0};
    ::setsockopt(pair.client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ASSERT_EQ(CloseSocket(pair.client), 0);
    pair.client = -1;
    // With no data pending, the reset is told right away as FD_CLOSE.
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(pair.server, FD_CLOSE) == 1; }));
    EXPECT_EQ(sink.ErrorOf(pair.server, FD_CLOSE), 10054);
}

TEST(PosixReadiness, RefusedConnectCompletesWith10061)
{
    RecordingSink sink;
    // A port that was just free: bind, learn it, close.
    const int32_t probe = CreateSocket(SocketKind::Stream);
    Bind(probe, Loopback(0));
    const uint16_t port = PortOf(probe);
    CloseSocket(probe);

    const int32_t c = CreateSocket(SocketKind::Stream);
    ASSERT_EQ(sink.Select(c), 0);
    EXPECT_EQ(Connect(c, Loopback(port)), kSocketError);
    EXPECT_EQ(LastError(), 10035) << "a refusal is never synchronous";
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(c, FD_CONNECT) == 1; }));
    // 10061 is ECONNREFUSED's number; the refusal comes as the FD_CONNECT error.
    EXPECT_EQ(sink.ErrorOf(c, FD_CONNECT), 10061);
    testsupport::Pump();
    // A refused connect is told once and never reports FD_WRITE.
    EXPECT_EQ(sink.Count(c, FD_CONNECT), 1);
    EXPECT_EQ(sink.Count(c, FD_WRITE), 0);
    CloseSocket(c);
}

TEST(PosixReadiness, WriteIsReportedAgainAfterWouldBlock)
{
    RecordingSink sink;
    StreamPair pair(sink);
    // The first FD_WRITE must be in before the send buffer is filled, so the count starts at 1.
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(pair.client, FD_WRITE) == 1; }));
    // Small buffers make the connection fill in fewer rounds; the 10000-round limit ends the loop
    // if it never fills.
    SetOption(pair.client, SocketOption::SendBuffer, 4096);
    SetOption(pair.server, SocketOption::ReceiveBuffer, 4096);
    std::vector<char> chunk(65536, 'x');
    int rounds = 0;
    while (Send(pair.client, chunk.data(), static_cast<int32_t>(chunk.size())) > 0 && ++rounds < 10000) {
    }
    // The loop stopped on a failed send, and that failure must be would-block.
    ASSERT_EQ(LastError(), 10035);
    testsupport::Pump();
    EXPECT_EQ(sink.Count(pair.client, FD_WRITE), 1) << "nothing drained yet";

    // Drain the peer; space comes free and FD_WRITE is told once.
    std::vector<char> sink_buffer(65536);
    // Each round drains everything the server has, until the freed space tells FD_WRITE a second
    // time.
    ASSERT_TRUE(PumpUntil([&] {
        while (Recv(pair.server, sink_buffer.data(), static_cast<int32_t>(sink_buffer.size()), false) > 0) {
        }
        return sink.Count(pair.client, FD_WRITE) == 2;
    }));
    testsupport::Pump();
    EXPECT_EQ(sink.Count(pair.client, FD_WRITE), 2);
}

TEST(PosixReadiness, RecordsOfAClosedDescriptorAreNotCurrent)
{
    RecordingSink sink;
    const int32_t u = CreateSocket(SocketKind::Datagram);
    Bind(u, Loopback(0));
    ASSERT_EQ(sink.Select(u), 0);
    const int32_t s = CreateSocket(SocketKind::Datagram);
    SendTo(s, "x", 1, Loopback(PortOf(u)));
    // Let the record be posted but not delivered: the notifier runs, the sink's
    // queue is not drained because the handler is swapped out meanwhile.
    std::vector<socklayer::Message> held;
    // SetHandler gives back the handler it replaces. held keeps records unfiltered, since the
    // sink's own handler would drop them if not current.
    auto previous = sink.sink->SetHandler([&](const socklayer::Message &m) {
        held.push_back(m);
        return 0;
    });
    ASSERT_TRUE(PumpUntil([&] { return !held.empty(); }));
    sink.sink->SetHandler(previous);
    // While u is open its record is current.
    ASSERT_TRUE(IsCurrent(held.front()));

    CloseSocket(u);
    const int32_t again = CreateSocket(SocketKind::Datagram);
    ASSERT_EQ(again, u) << "POSIX hands the lowest free number out again";
    // The record's handle now names the new socket, yet it is not current, so IsCurrent tells the
    // two apart by more than the number.
    EXPECT_FALSE(IsCurrent(held.front()));
    CloseSocket(again);
    CloseSocket(s);
}

TEST(PosixReadiness, SelectingAnUnknownHandleFails)
{
    RecordingSink sink;
    // 987654 is not an open descriptor here, so Select fails with 10038.
    EXPECT_EQ(sink.Select(987654), kSocketError);
    EXPECT_EQ(LastError(), 10038);
}

class PosixLookup : public ::testing::Test {
protected:
    RecordingSink sink;
    // The block is read as a hostent (see the cast below), so it is aligned for that use.
    alignas(8) char buffer[kHostEntryBufferSize] = {};

    int32_t Start(const char *name)
    {
        // The returned handle is non-zero on success. The completion is posted as
        // kLookupDoneMessage, with the handle in wParam and the error in the high 16 bits of
        // lParam.
        return AsyncGetHostByName(sink.sink->Poster(), kLookupDoneMessage, name, buffer, sizeof buffer);
    }
    // Counts the records the sink kept, which are only the current ones.
    int Completions(int32_t handle) const
    {
        int n = 0;
        for (const auto &m : sink.records)
            n += m.msg == kLookupDoneMessage && m.wParam == handle;
        return n;
    }
    int32_t ErrorOf(int32_t handle) const
    {
        for (const auto &m : sink.records)
            if (m.msg == kLookupDoneMessage && m.wParam == handle)
                return (m.lParam >> 16) & 0xFFFF;
        return -1;
    }
};

TEST_F(PosixLookup, LocalhostCompletesWithItsAddressInTheBlock)
{
    const int32_t h = Start("localhost");
    ASSERT_NE(h, 0);
    ASSERT_TRUE(PumpUntil([&] { return Completions(h) == 1; }));
    EXPECT_EQ(ErrorOf(h), 0);
    // The block is filled before the completion is posted, so it can be read as soon as the record
    // is in.
    EXPECT_EQ(InetNtoa(FirstHostEntryAddress(buffer)), "127.0.0.1");
    EXPECT_EQ(reinterpret_cast<const hostent *>(buffer)->h_addrtype, AF_INET);
}

TEST_F(PosixLookup, UnknownNameCompletesWith11001)
{
    const int32_t h = Start("no..such..host");
    ASSERT_NE(h, 0);
    ASSERT_TRUE(PumpUntil([&] { return Completions(h) == 1; }));
    // 11001 is the number EAI_NONAME maps to.
    EXPECT_EQ(ErrorOf(h), 11001);
}

TEST_F(PosixLookup, CancelledLookUpsNeverComplete)
{
    // Records are kept raw here, so that a completion posted by mistake shows.
    std::vector<socklayer::Message> raw;
    sink.sink->SetHandler([&](const socklayer::Message &m) {
        raw.push_back(m);
        return 0;
    });
    // Searches raw afresh on each call; a null result means no completion was posted for h.
    auto postedFor = [&](int32_t h) {
        for (const auto &m : raw)
            if (m.msg == kLookupDoneMessage && m.wParam == h)
                return &m;
        return static_cast<const socklayer::Message *>(nullptr);
    };

    // Cancelled while its resolver is at work: nothing is posted, the block stays as it
    // was. The resolver is held until the cancel, since "localhost" from the hosts file
    // would otherwise often be resolved and posted before the cancel could come.
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> resolving{0};
    std::atomic<bool> resolved{false};
    LookupService &service = LookupService::Instance();
    // The resolver counts its calls and then waits at the gate until open is set, so the test
    // decides when it may finish.
    service.SetResolver([&](const std::string &, std::string &canonical, std::vector<uint32_t> &addresses) {
        ++resolving;
        {
            std::unique_lock lock(gate);
            opened.wait(lock, [&] { return open; });
        }
        canonical = "localhost";
        addresses.push_back(InetAddr("127.0.0.1"));
        resolved = true;
        return 0;
    });
    const int32_t early = Start("localhost");
    // Waits until the resolver is really at work, so the cancel comes in the middle of a
    // resolution.
    ASSERT_TRUE(PumpUntil([&] { return resolving == 1; }));
    ASSERT_EQ(CancelAsyncRequest(early), 0);
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    // Waits until the resolver is done, so anything it would have posted has had time to be
    // posted.
    ASSERT_TRUE(PumpUntil([&] { return resolved.load(); }));
    // Removes the gated resolver before the second look-up.
    service.SetResolver(nullptr);

    // Cancelled after its completion was posted but before it was acted on.
    char second[kHostEntryBufferSize];
    const int32_t late =
        AsyncGetHostByName(sink.sink->Poster(), kLookupDoneMessage, "localhost", second, sizeof second);
    ASSERT_NE(late, 0);
    // raw records everything, so the completion is seen while still unclaimed.
    ASSERT_TRUE(PumpUntil([&] { return postedFor(late) != nullptr; }));
    ASSERT_EQ(CancelAsyncRequest(late), 0);
    // Cancelling it after posting makes the record not current, so a sink that filters would drop
    // it.
    EXPECT_FALSE(IsCurrent(*postedFor(late)));

    testsupport::Pump(200);
    EXPECT_EQ(postedFor(early), nullptr);
    EXPECT_EQ(FirstHostEntryAddress(buffer), kInaddrNone) << "the block was written after cancel";
    // An unknown handle is refused with 10022, the number EINVAL maps to.
    EXPECT_EQ(CancelAsyncRequest(424242), kSocketError);
    EXPECT_EQ(LastError(), 10022);
}

TEST_F(PosixLookup, CompletionIsActedOnOnce)
{
    const int32_t h = Start("localhost");
    ASSERT_TRUE(PumpUntil([&] { return Completions(h) == 1; }));
    // The copy is taken after the sink took the record; the first delivery claimed it, so the
    // sink's filter passes a completion at most once.
    const socklayer::Message copy = sink.records.back();
    EXPECT_FALSE(IsCurrent(copy)) << "a completion is claimed by its first delivery";
}

namespace {

// Threads of this process as the kernel lists them.
size_t ThreadCount()
{
    size_t n = 0;
    // Each entry of /proc/self/task is one thread; "." and ".." are skipped. If the directory
    // cannot be opened the count is 0.
    if (DIR *tasks = ::opendir("/proc/self/task")) {
        while (const dirent *entry = ::readdir(tasks))
            n += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return n;
}

} // namespace

// Mended: every look-up had a thread of its own, and a cancelled one still waited for
// its resolver, so connect-and-close loops against a slow resolver piled up threads.
TEST_F(PosixLookup, SlowLookUpsShareABoundedPoolAndCancelledOnesAreNeverResolved)
{
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> resolving{0};
    LookupService &service = LookupService::Instance();
    // This resolver never finishes until the gate is opened below, so workers stay occupied.
    service.SetResolver([&](const std::string &, std::string &canonical, std::vector<uint32_t> &addresses) {
        ++resolving;
        std::unique_lock lock(gate);
        opened.wait(lock, [&] { return open; });
        canonical = "slow.example";
        addresses.push_back(InetAddr("127.0.0.1"));
        return 0;
    });
    const size_t threadsBefore = ThreadCount();
    // Forty look-ups, each with a block of its own, so each result can be checked apart.
    std::vector<std::vector<char>> blocks(40, std::vector<char>(kHostEntryBufferSize));
    std::vector<int32_t> handles;
    for (auto &block : blocks) {
        handles.push_back(AsyncGetHostByName(sink.sink->Poster(), kLookupDoneMessage, "slow.example", block.data(),
                                             kHostEntryBufferSize));
        ASSERT_NE(handles.back(), 0);
    }
    // As a connect-and-close loop does: the first half is given up at once.
    for (size_t i = 0; i < handles.size() / 2; ++i)
        ASSERT_EQ(CancelAsyncRequest(handles[i]), 0);
    // Waits until every worker is held at the gate.
    ASSERT_TRUE(PumpUntil([&] { return resolving == static_cast<int>(LookupService::kMaxWorkers); }));
    testsupport::Pump(100);
    // With all workers blocked, no further look-up reaches the resolver, so the pool is bounded by
    // kMaxWorkers.
    EXPECT_EQ(resolving, static_cast<int>(LookupService::kMaxWorkers));
    EXPECT_LE(ThreadCount(), threadsBefore + LookupService::kMaxWorkers);
    EXPECT_EQ(service.WorkerCount(), LookupService::kMaxWorkers);

    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    // Once the gate opens, each of the 20 look-ups not cancelled must complete exactly once within
    // 10 s.
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (size_t i = handles.size() / 2; i < handles.size(); ++i)
                if (Completions(handles[i]) != 1)
                    return false;
            return true;
        },
        10000));
    // Workers may have taken up to kMaxWorkers of the cancelled look-ups before the cancels came.
    // So at most 20 + kMaxWorkers resolver calls are allowed, and cancelled ones that were still
    // waiting add none.
    EXPECT_LE(resolving, static_cast<int>(handles.size() / 2 + LookupService::kMaxWorkers))
        << "look-ups cancelled while they waited are not resolved";
    for (size_t i = handles.size() / 2; i < handles.size(); ++i) {
        EXPECT_EQ(ErrorOf(handles[i]), 0);
        EXPECT_EQ(InetNtoa(FirstHostEntryAddress(blocks[i].data())), "127.0.0.1");
    }
    service.SetResolver(nullptr);
    // Once the queue is empty, idle workers end.
    EXPECT_TRUE(PumpUntil([&] { return service.WorkerCount() == 0; })) << "idle workers end";
}

namespace {

// The test's event loop, except that switching a notifier leaves errno changed, as toolkit
// code that runs meanwhile (the dispatcher's wake-up, glib's bookkeeping) may leave it.
class ErrnoChangingLoop : public IEventLoop {
public:
    explicit ErrnoChangingLoop(IEventLoop &inner) : m_inner(inner) {}
    // Only the notifiers are wrapped; timers, sinks and event processing go straight to the inner
    // loop.
    std::unique_ptr<INotifier> Watch(int fd, WatchKind kind, std::function<void()> onReady) override
    {
        return std::make_unique<Notifier>(m_inner.Watch(fd, kind, std::move(onReady)));
    }
    std::unique_ptr<ITimer> StartTimer(int ms, std::function<void()> onTimeout) override
    {
        return m_inner.StartTimer(ms, std::move(onTimeout));
    }
    std::unique_ptr<INotificationSink> CreateSink() override { return m_inner.CreateSink(); }
    void ProcessEvents(int maxWaitMs) override { m_inner.ProcessEvents(maxWaitMs); }

private:
    struct Notifier : INotifier {
        explicit Notifier(std::unique_ptr<INotifier> n) : inner(std::move(n)) {}
        void SetEnabled(bool enabled) override
        {
            inner->SetEnabled(enabled);
            // Set after the inner call, so any errno left by a send before the notifier was
            // switched is overwritten.
            errno = EBADF;
        }
        bool IsEnabled() const override { return inner->IsEnabled(); }
        std::unique_ptr<INotifier> inner;
    };
    // Held by reference, so the inner loop must outlive this wrapper.
    IEventLoop &m_inner;
};

} // namespace

// A send that would block switches the socket's write notifier on; the failure it
// reports is the send's own, not whatever the notifier's code left in errno.
TEST(PosixErrors, SendThatWouldBlockReports10035WhateverTheLoopLeftInErrno)
{
    RecordingSink sink;
    StreamPair pair(sink);
    ErrnoChangingLoop loop(sink.loop);
    // Selecting again through the wrapper makes the client's notifiers the errno-changing kind.
    ASSERT_EQ(AsyncSelect(pair.client, loop, sink.sink->Poster(), kSocketEventMessage, FD_ALL_EVENTS), 0);
    // Blocks of 1 MiB, at most 1024 rounds, so at most 1 GiB is offered before the loop gives up.
    const std::vector<char> block(1 << 20, 'x');
    int32_t sent = 0;
    // The peer never reads, so the connection fills within a few hundred MiB.
    for (int i = 0; i < 1024 && sent != kSocketError; ++i)
        sent = Send(pair.client, block.data(), static_cast<int32_t>(block.size()));
    ASSERT_EQ(sent, kSocketError);
    // EBADF, left by the notifier, would read as 10038, so 10035 shows the send's own failure was
    // kept.
    EXPECT_EQ(LastError(), 10035);
}
