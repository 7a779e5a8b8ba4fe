// The stream path on real loopback sockets: connecting by address and by name, the
// failures of a connect, listening and the accept hand-over, buffered sending and
// the peer's close.
#include "DriverSupport.h"
#include "StreamFixtures.h"

#include "modSocketDriver.h"

#include "Memory.h"
#include "RawSocket.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace drivertest;
using testsupport::PumpUntil;
using testsupport::RawSocket;

namespace {

TEST_F(TcpFixture, ConnectByAddressAndTalkBothWays)
{
    EXPECT_EQ(listener.State(), CSocketDriver::kStateListening);
    EXPECT_EQ(Raised([&] { listener.Listen(); }).number, 40020);
    client.Connect(Text("127.0.0.1"), DataValue::FromLong(port));
    EXPECT_EQ(client.State(), CSocketDriver::kStateConnecting);
    ASSERT_TRUE(PumpUntil([&] { return clientEvents.Count("Connect") == 1 && server; }));
    EXPECT_EQ(client.State(), CSocketDriver::kStateConnected);
    EXPECT_EQ(client.RemoteHostIP(), "127.0.0.1");
    EXPECT_EQ(client.RemotePort(), port);
    EXPECT_EQ(server->State(), CSocketDriver::kStateConnected);
    EXPECT_EQ(server->LocalPort(), port) << "the connection's own local port";
    EXPECT_EQ(server->RemotePort(), testsupport::PortOf(client.SocketHandle()));
    EXPECT_EQ(listener.State(), CSocketDriver::kStateListening);
    EXPECT_EQ(listener.RemotePort(), 0) << "the listener's remote fields come back after the offer";

    EXPECT_EQ(Raised([&] { client.SetRemotePort(1); }).number, 40020);
    EXPECT_EQ(Raised([&] { client.SetRemoteHost("x"); }).source, "CSocketDriver.RemoteHost");

    client.SendData(Text("ping"));
    ASSERT_TRUE(PumpUntil([&] { return server->BytesReceived() == 4; }));
    EXPECT_EQ(TakeAll(*server), "ping");
    server->SendData(DataValue::FromLong(0x01020304));
    ASSERT_TRUE(PumpUntil([&] { return client.BytesReceived() == 4; }));
    DataValue number = DataValue::FromLong(0);
    client.PeekData(number);
    EXPECT_EQ(number.LongValue(), 0x01020304);
    EXPECT_EQ(client.BytesReceived(), 4) << "a peek leaves the bytes";
    client.GetData(number);
    EXPECT_EQ(client.BytesReceived(), 0);
}

// Fetched byte arrays share storage with the receive queue; one still held must
// never be overwritten by the next receive.
TEST_F(TcpFixture, FetchedBytesStayIntactWhileHeld)
{
    ConnectClient();
    std::vector<DataValue> kept;
    serverEvents.onData = [&](int32_t) {
        DataValue bytes;
        server->GetData(bytes);
        kept.push_back(bytes);
    };
    for (const char *s : {"first", "second", "third"}) {
        client.SendData(Text(s));
        ASSERT_TRUE(PumpUntil([&] { return !kept.empty() && kept.back().BytesValue().size() == strlen(s); }));
    }
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], DataValue::FromBytes({'f', 'i', 'r', 's', 't'}));
    EXPECT_EQ(kept[1], DataValue::FromBytes({'s', 'e', 'c', 'o', 'n', 'd'}));
    EXPECT_EQ(kept[2], DataValue::FromBytes({'t', 'h', 'i', 'r', 'd'}));
}

TEST_F(TcpFixture, ConnectByNameGoesThroughTheLookup)
{
    client.Connect(Text("localhost"), DataValue::FromString(std::to_string(port)));
    EXPECT_EQ(client.State(), CSocketDriver::kStateResolvingHost);
    ASSERT_TRUE(PumpUntil([&] { return clientEvents.Count("Connect") == 1; }));
    EXPECT_EQ(client.State(), CSocketDriver::kStateConnected);
    EXPECT_EQ(client.RemoteHost(), "localhost");
    EXPECT_EQ(client.RemoteHostIP(), "127.0.0.1");
    EXPECT_TRUE(clientEvents.errors.empty());
}

TEST_F(TcpFixture, FailedConnectsAreErrorEvents)
{
    struct Case {
        std::string host;
        int32_t port;
        std::string source;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", UnusedPort(), "CSocketDriver.PostSocket"},
        {"no-such-host.invalid", 80, "CSocketDriver.ConnectToIP"},
    };
    for (const auto &c : cases) {
        Recorder events;
        CSocketDriver sock(&events);
        sock.Connect(Text(c.host), DataValue::FromLong(c.port));
        ASSERT_TRUE(PumpUntil([&] { return !events.errors.empty(); }, 10000)) << c.host;
        EXPECT_EQ(sock.State(), CSocketDriver::kStateError);
        EXPECT_EQ(events.errors[0].source, c.source);
        if (c.source == "CSocketDriver.PostSocket") {
            EXPECT_EQ(events.errors[0].number, 10061);
            EXPECT_EQ(events.errors[0].description, "Connection refused.");
        } else {
            EXPECT_GE(events.errors[0].number, 11001) << "the look-up's own number";
            EXPECT_LE(events.errors[0].number, 11004);
        }
        EXPECT_EQ(events.Count("Connect"), 0);
    }
}

TEST_F(TcpFixture, CloseDuringLookupSilencesIt)
{
    client.Connect(Text("localhost"), DataValue::FromLong(port));
    ASSERT_EQ(client.State(), CSocketDriver::kStateResolvingHost);
    client.CloseSck();
    EXPECT_EQ(client.State(), CSocketDriver::kStateClosed);
    testsupport::Pump(300);
    EXPECT_TRUE(clientEvents.log.empty());
    EXPECT_EQ(listenerEvents.Count("ConnectionRequest"), 0);
}

TEST_F(TcpFixture, ConnectArgumentsAndTheAddressThatStartsNothing)
{
    EXPECT_EQ(Raised([&] { client.Connect(Text("10.0.0.1"), DataValue::FromLong(0)); }).number, 40014);
    EXPECT_EQ(client.RemoteHost(), "10.0.0.1") << "the host argument is stored before the port is checked";
    EXPECT_EQ(Raised([&] { client.Connect({}, Text("http")); }).number, 40018);
    EXPECT_EQ(client.SocketHandle(), -1);

    client.Connect(Text("1.0.0.0"), DataValue::FromLong(80));
    EXPECT_EQ(client.State(), CSocketDriver::kStateClosed);
    EXPECT_NE(client.SocketHandle(), -1);
    testsupport::Pump(100);
    EXPECT_TRUE(clientEvents.log.empty());
}

TEST_F(TcpFixture, LargeSendPushesBackThenCompletes)
{
    ConnectClient();
    const size_t total = 8u << 20;
    std::string payload(total, '\0');
    for (size_t i = 0; i < total; ++i)
        payload[i] = static_cast<char>(i * 7 + (i >> 13));
    client.SendData(Text(payload));
    ASSERT_FALSE(clientEvents.progress.empty());
    const auto [firstSent, firstLeft] = clientEvents.progress.front();
    EXPECT_GT(firstSent, 0);
    EXPECT_EQ(firstSent + firstLeft, static_cast<int32_t>(total)) << "progress counts sent, then remaining";
    EXPECT_EQ(clientEvents.Count("SendComplete"), 0) << "nobody reads yet, so the socket pushes back";

    client.SendData(Text("tail")); // queued behind the rest, nothing sent now
    EXPECT_EQ(clientEvents.progress.size(), 1u);

    std::string received;
    serverEvents.onData = [&](int32_t) { received += TakeAll(*server); };
    ASSERT_TRUE(PumpUntil([&] { return clientEvents.Count("SendComplete") == 1; }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return received.size() == total + 4; }, 20000));
    EXPECT_TRUE(received == payload + "tail");
    EXPECT_EQ(clientEvents.progress.back().second, 0);
    EXPECT_EQ(clientEvents.log.back(), "SendComplete");
    int64_t sent = 0;
    for (const auto &p : clientEvents.progress)
        sent += p.first;
    EXPECT_EQ(sent, static_cast<int64_t>(total + 4));
}

TEST_F(TcpFixture, SmallSendCompletesInTheCallAndMaySendAgain)
{
    ConnectClient();
    bool again = true;
    clientEvents.onComplete = [&] {
        if (std::exchange(again, false))
            client.SendData(Text("tail"));
    };
    client.SendData(Text(std::string(20000, 'a')));
    EXPECT_EQ(clientEvents.progress, (std::vector<std::pair<int32_t, int32_t>>{{20000, 0}, {4, 0}}));
    EXPECT_EQ(clientEvents.Count("SendComplete"), 2);
    ASSERT_TRUE(PumpUntil([&] { return server->BytesReceived() == 20004; }));
}

// Mended: bytes the peer sent before its close were refused to GetData in state 8,
// and so lost.
TEST_F(TcpFixture, BytesSentBeforeThePeersCloseCanStillBeFetched)
{
    ConnectClient();
    server->SendData(Text("bye"));
    server->CloseSck();
    ASSERT_TRUE(PumpUntil([&] { return clientEvents.Count("CloseSck") == 1; }));
    EXPECT_EQ(client.State(), CSocketDriver::kStateClosing);
    EXPECT_EQ(clientEvents.arrivals, std::vector<int32_t>{3});
    EXPECT_EQ(client.BytesReceived(), 3);
    EXPECT_EQ(TakeAll(client), "bye");
    EXPECT_EQ(client.BytesReceived(), 0);
    EXPECT_NE(client.SocketHandle(), -1) << "the socket stays open until CloseSck";
    client.CloseSck();
    EXPECT_EQ(client.State(), CSocketDriver::kStateClosed);
}

// Mended: a SendComplete handler that sends the next piece made each send run inside
// the one before, so the stack grew with every piece until it overflowed.
TEST_F(TcpFixture, SendingAgainFromSendCompleteKeepsTheStackFlat)
{
    ConnectClient();
    constexpr int kSends = 40000;
    const std::string piece = "0123456789";
    int handedOver = 1;
    clientEvents.onComplete = [&] {
        if (handedOver < kSends) {
            ++handedOver;
            client.SendData(Text(piece));
        }
    };
    size_t received = 0;
    serverEvents.onData = [&](int32_t) { received += TakeAll(*server).size(); };
    client.SendData(Text(piece));
    ASSERT_TRUE(PumpUntil([&] { return received == kSends * piece.size(); }, 60000)) << received;
    EXPECT_EQ(clientEvents.Count("SendComplete"), kSends);
    int64_t progressed = 0;
    for (const auto &p : clientEvents.progress)
        progressed += p.first;
    EXPECT_EQ(progressed, static_cast<int64_t>(kSends * piece.size()));
    EXPECT_EQ(clientEvents.log.back(), "SendComplete");
}

// Mended: once the peer had shut its sending side (state 8) SendData was refused, so
// a peer that sends its request and half-closes, as request/reply tools do, never
// got its answer.
TEST_F(RawPeerFixture, TheAnswerReachesAPeerThatHalfClosedAfterItsRequest)
{
    ConnectToRawPeer();
    const std::string request(1 << 20, 'q');
    std::string gathered;
    clientEvents.onData = [&](int32_t) { gathered += TakeAll(client); };
    // The whole request is in once the peer's end arrives: answer it then, with more
    // than the connection holds at once, so that the answer also waits for FD_WRITE.
    clientEvents.onClose = [&] { client.SendData(Text(std::string(4, 'a') + gathered + gathered)); };
    for (size_t at = 0; at < request.size();) {
        const long long n = peer.Send(request.data() + at, request.size() - at, true);
        if (n > 0)
            at += static_cast<size_t>(n);
        else
            testsupport::Pump(5);
    }
    peer.ShutdownSend();
    std::string answer;
    ASSERT_TRUE(PumpUntil(
        [&] {
            DrainPeer(answer);
            return answer.size() == 4 + 2 * request.size();
        },
        20000))
        << answer.size();
    EXPECT_EQ(client.State(), CSocketDriver::kStateClosing);
    EXPECT_TRUE(clientEvents.errors.empty());
    EXPECT_TRUE(answer == "aaaa" + request + request);
    EXPECT_EQ(clientEvents.log.back(), "SendComplete");
}

// The half-close: the peer reads the end of the stream only after every queued byte,
// the connection still carries the peer's answer, and sending afterwards is refused.
TEST_F(RawPeerFixture, ShutdownSendEndsTheStreamAfterTheQueuedBytes)
{
    ConnectToRawPeer();
    const std::string payload(8 << 20, 'p');
    client.SendData(Text(payload));
    ASSERT_GT(client.BytesToSend(), 0) << "nobody reads yet, so the socket pushes back";
    client.ShutdownSend();
    EXPECT_EQ(Raised([&] { client.SendData(Text("late")); }).number, 10058);
    std::string received;
    ASSERT_TRUE(PumpUntil([&] { return !DrainPeer(received); }, 20000)) << received.size();
    EXPECT_TRUE(received == payload);
    EXPECT_EQ(client.BytesToSend(), 0);
    EXPECT_EQ(clientEvents.Count("SendComplete"), 1);
    EXPECT_EQ(clientEvents.log.back(), "SendComplete") << "no event of its own";

    ASSERT_EQ(peer.Send("answer"), 6);
    peer.ShutdownSend();
    ASSERT_TRUE(PumpUntil([&] { return clientEvents.Count("CloseSck") == 1; }));
    EXPECT_EQ(TakeAll(client), "answer");
    EXPECT_TRUE(clientEvents.errors.empty());
}

// Mended: every FD_READ was received whether or not the listener fetched, so a peer
// that kept sending grew ReceiveBuffer, and the process, without bound.
TEST_F(RawPeerFixture, ReceivingStopsAtTheLimitUntilTheListenerFetches)
{
    ConnectToRawPeer();
    const int32_t limit = client.ReceiveBufferLimit();
    EXPECT_EQ(limit, CSocketDriver::kDefaultReceiveBufferLimit);
    const auto rssKiB = [] { return testsupport::ResidentKiB(); };
    const long rssBefore = rssKiB();
    // The peer sends numbered bytes as fast as the connection takes them, for a few
    // seconds or up to 256 MiB, while nobody fetches.
    constexpr size_t kMost = size_t{256} << 20;
    std::vector<char> block(1 << 16);
    size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (sent < kMost && std::chrono::steady_clock::now() < end) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((sent + i) % 251);
        const long long n = peer.Send(block.data(), block.size(), true);
        // The client reads only while the peer is held back, so it finds megabytes
        // waiting and receives them in its largest chunks.
        if (n > 0)
            sent += static_cast<size_t>(n);
        else
            modSocketDriver::EventLoop().ProcessEvents(10);
    }
    // The queue fills to the limit and no further (a last chunk once went past it by
    // up to a megabyte or more); the kernel holds the rest of what was sent.
    EXPECT_EQ(client.BytesReceived(), limit);
    EXPECT_LT(sent, kMost) << "the peer is held back";
    EXPECT_LT(rssKiB() - rssBefore, 64 * 1024) << "resident memory grew by " << rssKiB() - rssBefore << " KiB";

    // Fetching lets the rest in, all of it and in order.
    size_t fetched = 0;
    bool intact = true;
    const auto fetch = [&] {
        DataValue bytes;
        client.GetData(bytes);
        for (uint8_t b : bytes.BytesValue())
            intact = intact && b == (fetched++) % 251;
    };
    clientEvents.onData = [&](int32_t) { fetch(); };
    fetch();
    ASSERT_TRUE(PumpUntil([&] { return fetched == sent; }, 20000)) << fetched << " of " << sent;
    EXPECT_TRUE(intact);
}

// Mended: after the look-up, a connect whose bind failed (LocalPort in use) threw
// into the dispatcher, which swallowed it, and the object stayed in state 5 for good.
TEST_F(TcpFixture, ConnectByNameFromABusyLocalPortIsAnErrorEvent)
{
    RawSocket busy(RawSocket::Kind::Stream);
    ASSERT_TRUE(busy.BindAny(0));
    ASSERT_TRUE(busy.Listen(1));
    client.SetLocalPort(busy.LocalPort());
    client.Connect(Text("localhost"), DataValue::FromLong(port));
    ASSERT_TRUE(PumpUntil([&] { return !clientEvents.errors.empty(); }, 10000)) << "state " << client.State();
    EXPECT_EQ(clientEvents.errors[0].number, 10048);
    EXPECT_EQ(clientEvents.errors[0].description, "Address already in use.");
    EXPECT_EQ(client.State(), CSocketDriver::kStateError);
    EXPECT_EQ(clientEvents.Count("Connect"), 0);
    client.CloseSck();
    EXPECT_EQ(client.State(), CSocketDriver::kStateClosed);
}

// A peer that shuts only its sending side (a half-close, as socat and netcat do at the end
// of their input) still reads: what was queued for it must still go out, and the send
// must still complete.
TEST_F(TcpFixture, QueuedBytesStillGoOutAfterThePeerHalfCloses)
{
    RawSocket listening(RawSocket::Kind::Stream);
    ASSERT_TRUE(listening.Bind(0));
    ASSERT_TRUE(listening.Listen(1));
    client.Connect(Text("127.0.0.1"), DataValue::FromLong(listening.LocalPort()));
    RawSocket peer = listening.Accept();
    ASSERT_TRUE(peer.IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return client.State() == CSocketDriver::kStateConnected; }));

    const size_t total = 8u << 20;
    const std::string payload(total, 'h');
    client.SendData(Text(payload));
    ASSERT_EQ(clientEvents.Count("SendComplete"), 0) << "nobody reads yet, so the socket pushes back";
    peer.ShutdownSend();
    ASSERT_TRUE(PumpUntil([&] { return clientEvents.Count("CloseSck") == 1; }));
    EXPECT_EQ(client.State(), CSocketDriver::kStateClosing);

    size_t received = 0;
    char buffer[65536];
    ASSERT_TRUE(PumpUntil(
        [&] {
            long long n = 0;
            while ((n = peer.Receive(buffer, sizeof buffer, true)) > 0)
                received += static_cast<size_t>(n);
            return received == total && clientEvents.Count("SendComplete") == 1;
        },
        20000))
        << received << " of " << total << " bytes arrived";
}

TEST_F(TcpFixture, PeerResetIsAnError)
{
    if (testsupport::RunningUnderWine())
        GTEST_SKIP() << "Wine closes a socket with linger 0 in order; it sends no reset";
    ConnectClient();
    testsupport::SetHardClose(server->SocketHandle());
    server->CloseSck();
    ASSERT_TRUE(PumpUntil([&] { return !clientEvents.errors.empty(); })) << ::testing::PrintToString(clientEvents.log);
    EXPECT_EQ(clientEvents.errors[0].number, 10054);
    EXPECT_EQ(clientEvents.errors[0].source, "CSocketDriver.PostSocket");
    EXPECT_EQ(client.State(), CSocketDriver::kStateError);
}

// Mended: a reset whose notice had not been handled yet made the next call fail with
// the follow-on "not connected" (10057), so sockcat, ending its input just then, named
// the wrong cause. The call reports the reset.
TEST_F(TcpFixture, ShutdownAfterAnUnhandledResetReportsTheReset)
{
    if (testsupport::RunningUnderWine())
        GTEST_SKIP() << "Wine closes a socket with linger 0 in order; it sends no reset";
    ConnectClient();
    testsupport::SetHardClose(server->SocketHandle());
    server->CloseSck();
    // On loopback the reset has reached the client's socket when close returns; its
    // notice waits on the loop, which nobody pumps here.
    EXPECT_EQ(Raised([&] { client.ShutdownSend(); }).number, 10054);
    EXPECT_TRUE(clientEvents.errors.empty());
}

TEST_F(TcpFixture, UnacceptedOfferIsClosedAndListeningGoesOn)
{
    acceptOffers = false;
    std::string duringHost;
    int32_t duringPort = 0;
    listenerEvents.onRequest = [&](int32_t) {
        duringHost = listener.RemoteHostIP();
        duringPort = listener.RemotePort();
    };
    RawSocket fd = RawConnect(port);
    ASSERT_TRUE(PumpUntil([&] { return listenerEvents.requests.size() == 1; }));
    EXPECT_EQ(duringHost, "127.0.0.1");
    EXPECT_EQ(duringPort, fd.LocalPort());
    char byte;
    EXPECT_EQ(fd.Receive(&byte, 1), 0) << "the offer was closed";
    fd.Close();
    EXPECT_EQ(listener.State(), CSocketDriver::kStateListening);
    EXPECT_EQ(listener.RemoteHostIP(), "");
    EXPECT_EQ(listener.RemotePort(), 0);

    RawSocket again = RawConnect(port);
    ASSERT_TRUE(PumpUntil([&] { return listenerEvents.requests.size() == 2; }));
}

TEST_F(TcpFixture, BytesAndCloseBeforeAcceptAreDeliveredByAccept)
{
    listenerEvents.onRequest = [this](int32_t id) {
        auto holder = std::dynamic_pointer_cast<CSocketDriver>(modSocketDriver::GetAcceptSocket(id));
        ASSERT_TRUE(holder);
        EXPECT_TRUE(holder->IsAcceptHolder());
        // Let the holder see the bytes and the close before anyone accepts.
        ASSERT_TRUE(PumpUntil([&] { return holder->State() == CSocketDriver::kStateClosing; }));
        serverEvents.onData = [this](int32_t) { EXPECT_EQ(server->State(), CSocketDriver::kStateConnected); };
        server = std::make_unique<CSocketDriver>(&serverEvents);
        server->Accept(id);
    };
    RawSocket fd = RawConnect(port);
    ASSERT_EQ(fd.Send("early"), 5);
    fd.ShutdownSend();
    ASSERT_TRUE(PumpUntil([&] { return server != nullptr; }));
    EXPECT_EQ(serverEvents.log, (std::vector<std::string>{"DataArrival", "CloseSck"}));
    EXPECT_EQ(serverEvents.arrivals, std::vector<int32_t>{5});
    EXPECT_EQ(server->State(), CSocketDriver::kStateClosing);
}

TEST_F(TcpFixture, ListenerMayCloseItselfAndAcceptOnItself)
{
    listenerEvents.onRequest = [this](int32_t id) {
        listener.CloseSck();
        listener.Accept(id);
    };
    client.Connect(Text("127.0.0.1"), DataValue::FromLong(port));
    ASSERT_TRUE(PumpUntil([&] { return listener.State() == CSocketDriver::kStateConnected; }));
    EXPECT_EQ(listener.RemotePort(), testsupport::PortOf(client.SocketHandle())) << "keeps what Accept set";
    ASSERT_TRUE(PumpUntil([&] { return client.State() == CSocketDriver::kStateConnected; }));
    client.SendData(Text("hi"));
    ASSERT_TRUE(PumpUntil([&] { return listener.BytesReceived() == 2; }));
}

// Mended: an object refused a handle that another object owns must not keep it, or
// its CloseSck or destruction would close the other object's socket.
TEST_F(TcpFixture, AcceptOfAnotherObjectsHandleLeavesBothAlone)
{
    ConnectClient();
    int32_t foreign = client.SocketHandle();
    {
        CSocketDriver thief;
        thief.SetProtocol(CSocketDriver::kProtocolUdp);
        const SocketError e = Raised([&] { thief.Accept(foreign); });
        EXPECT_EQ(e.number, 40006);
        EXPECT_EQ(e.source, "CSocketDriver.Accept");
        EXPECT_EQ(thief.SocketHandle(), -1);
        EXPECT_EQ(thief.Protocol(), CSocketDriver::kProtocolUdp);
        thief.CloseSck();
    }
    client.SendData(Text("still mine"));
    ASSERT_TRUE(PumpUntil([&] { return server->BytesReceived() == 10; }));
    EXPECT_EQ(client.State(), CSocketDriver::kStateConnected);
}

// A handle nobody offered is refused too: taking it would let this object close a
// descriptor that is not its own.
TEST_F(TcpFixture, AcceptOfAHandleNobodyOfferedIsRefused)
{
    RawSocket stray(RawSocket::Kind::Stream);
    int32_t id = static_cast<int32_t>(stray.Handle());
    CSocketDriver sock;
    EXPECT_EQ(Raised([&] { sock.Accept(id); }).number, 40006);
    EXPECT_EQ(sock.SocketHandle(), -1);
    sock.CloseSck();
    EXPECT_TRUE(stray.Bind(0)) << "the socket is still open and still ours";
}

TEST_F(TcpFixture, ListenAfterBindAndUdpConnectOnlyBinds)
{
    CSocketDriver bound;
    bound.Bind(DataValue::FromLong(0), Text("127.0.0.1"));
    bound.Listen();
    EXPECT_EQ(bound.State(), CSocketDriver::kStateListening);
    EXPECT_EQ(bound.LocalIP(), "127.0.0.1");

    CSocketDriver udp;
    udp.SetProtocol(CSocketDriver::kProtocolUdp);
    udp.Connect(Text("127.0.0.1"), DataValue::FromLong(port));
    EXPECT_EQ(udp.State(), CSocketDriver::kStateOpen);
    EXPECT_EQ(udp.RemotePort(), port);
    testsupport::Pump(50);
    EXPECT_EQ(listenerEvents.Count("ConnectionRequest"), 0);
}

TEST_F(TcpFixture, ListenOnUdpAndTcpDataOutsideConnection)
{
    CSocketDriver udp;
    udp.SetProtocol(CSocketDriver::kProtocolUdp);
    udp.Bind();
    const SocketError e = Raised([&] { udp.Listen(); });
    EXPECT_EQ(e.source, "CSocketDriver.Listen");
    EXPECT_EQ(e.number, 10045);
    EXPECT_EQ(udp.State(), CSocketDriver::kStateOpen);

    EXPECT_EQ(Raised([&] { client.SendData(Text("x")); }).number, 40006);
    DataValue d;
    EXPECT_EQ(Raised([&] { client.GetData(d); }).number, 40006);
}

} // namespace
