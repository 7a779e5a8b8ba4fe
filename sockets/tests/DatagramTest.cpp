// The datagram path on real loopback sockets: binding, byte images on the wire,
// arrival and fetching, and the failures a UDP user sees.
#include "DriverSupport.h"

#include "modSocketDriver.h"

using namespace drivertest;
using testsupport::PumpUntil;

namespace {

DataValue Text(const std::string &s) { return DataValue::FromString(s); }

std::string AsText(const std::vector<uint8_t> &bytes) { return {bytes.begin(), bytes.end()}; }

TEST(DatagramBind, PortZeroThenLocalPortAndSecondBindRefused)
{
    CSocketDriver sock;
    sock.SetProtocol(CSocketDriver::kProtocolUdp);
    sock.Bind();
    EXPECT_EQ(sock.State(), CSocketDriver::kStateOpen);
    EXPECT_EQ(sock.LocalIP(), "0.0.0.0");
    EXPECT_EQ(sock.LocalPort(), testsupport::PortOf(sock.SocketHandle()));
    EXPECT_NE(sock.LocalPort(), 0);

    const SocketError again = Raised([&] { sock.Bind(); });
    EXPECT_EQ(again.number, 40020);
    EXPECT_EQ(again.source, "CSocketDriver.Bind");

    sock.CloseSck();
    EXPECT_EQ(sock.State(), CSocketDriver::kStateClosed);
    EXPECT_EQ(sock.SocketHandle(), -1);
    EXPECT_EQ(sock.LocalPort(), 0) << "the configured port shows again once the chosen one is gone";
}

TEST(DatagramBind, ExplicitPortIsKeptAndATakenPortFails)
{
    int32_t port = 0;
    {
        BoundUdp probe;
        port = probe.Port();
    }
    CSocketDriver first;
    first.SetProtocol(CSocketDriver::kProtocolUdp);
    first.Bind(DataValue::FromString(" " + std::to_string(port) + " "), DataValue::FromString("127.0.0.1"));
    EXPECT_EQ(first.LocalIP(), "127.0.0.1");
    EXPECT_EQ(testsupport::PortOf(first.SocketHandle()), port);

    CSocketDriver second;
    second.SetProtocol(CSocketDriver::kProtocolUdp);
    const SocketError inUse = Raised([&] { second.Bind(DataValue::FromLong(port)); });
    EXPECT_EQ(inUse.number, 10048);
    EXPECT_EQ(inUse.source, "CSocketDriver.BindInternal");
    EXPECT_EQ(inUse.description, "Address already in use.");
    EXPECT_NE(second.SocketHandle(), -1) << "the socket stays created";
    EXPECT_EQ(second.State(), CSocketDriver::kStateClosed);

    first.CloseSck();
    EXPECT_EQ(first.LocalPort(), port) << "a port given to Bind is kept for good";
}

TEST(DatagramBind, BadArgumentsCreateNoSocket)
{
    struct Case {
        std::optional<DataValue> port, address;
        int32_t number;
        std::string description;
    };
    const std::vector<Case> cases = {
        {DataValue::FromLong(65536),
         {},
         40014,
         "The argument passed to a function was not in the correct format or in the specified range."},
        {DataValue::FromLong(-1),
         {},
         40014,
         "The argument passed to a function was not in the correct format or in the specified range."},
        {Text("port"), {}, 40018, "Unsupported variant type."},
        {DataValue::FromBytes({1, 2}), {}, 40018, "Unsupported variant type."},
        {{}, Text("999.1.2.3.4"), 40014, "Invalid argument"},
    };
    for (const auto &c : cases) {
        CSocketDriver sock;
        sock.SetProtocol(CSocketDriver::kProtocolUdp);
        const SocketError e = Raised([&] { sock.Bind(c.port, c.address); });
        EXPECT_EQ(e.number, c.number) << c.description;
        EXPECT_EQ(e.description, c.description);
        EXPECT_EQ(e.source, "CSocketDriver.BindInternal");
        EXPECT_EQ(sock.SocketHandle(), -1);
        EXPECT_EQ(sock.State(), CSocketDriver::kStateClosed);
    }
}

TEST(DatagramSend, ByteImagesOnTheWire)
{
    BoundUdp udp;
    RawUdp peer;
    udp.sock.SetRemotePort(peer.port);
    const std::vector<std::pair<DataValue, std::vector<uint8_t>>> cases = {
        {DataValue::FromLong(1), {0x01, 0x00, 0x00, 0x00}},
        {DataValue::FromBoolean(true), {0xFF, 0xFF}},
        {DataValue::FromBoolean(false), {0x00, 0x00}},
        {Text("abc"), {0x61, 0x62, 0x63}},
        {DataValue::FromInteger(-2), {0xFE, 0xFF}},
        {DataValue::FromByte(0x7F), {0x7F}},
        {DataValue::FromCurrencyScaled(15000), {0x98, 0x3A, 0, 0, 0, 0, 0, 0}},
        {DataValue::FromDouble(1.0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {DataValue::FromSingle(1.0f), {0, 0, 0x80, 0x3F}},
        {DataValue::FromBytes({0, 1, 2, 0}), {0, 1, 2, 0}},
    };
    for (const auto &[value, image] : cases) {
        udp.sock.SendData(value);
        const auto got = peer.Receive();
        ASSERT_TRUE(got) << "kind " << value.ValueKind();
        EXPECT_EQ(*got, image) << "kind " << value.ValueKind();
    }
    EXPECT_EQ(Raised([&] { udp.sock.SendData(DataValue()); }).number, 40018);
}

TEST(DatagramSend, EmptyTextOnFreshObjectBindsAndSendsNothing)
{
    RawUdp peer;
    CSocketDriver sock;
    sock.SetProtocol(CSocketDriver::kProtocolUdp);
    sock.SetRemoteHost("127.0.0.1");
    sock.SetRemotePort(peer.port);
    sock.SendData(Text(""));
    EXPECT_EQ(sock.State(), CSocketDriver::kStateOpen);
    EXPECT_NE(sock.SocketHandle(), -1);
    EXPECT_EQ(sock.LocalIP(), "0.0.0.0");
    EXPECT_FALSE(peer.Receive(200));
}

TEST(DatagramSend, UnusableDestinationsRaiseAndKeepTheSocket)
{
    BoundUdp udp;
    udp.sock.SetRemoteHost("");
    udp.sock.SetRemotePort(9);
    const SocketError noHost = Raised([&] { udp.sock.SendData(Text("x")); });
    EXPECT_EQ(noHost.number, 10047);
    EXPECT_EQ(noHost.description, "Address family not supported by protocol family.");
    EXPECT_EQ(noHost.source, "CSocketDriver.SendBufferedDataUDP");
    EXPECT_EQ(udp.sock.State(), CSocketDriver::kStateOpen);

    udp.sock.SetRemoteHost("no-such-host.invalid");
    const SocketError unknown = Raised([&] { udp.sock.SendData(Text("x")); });
    EXPECT_EQ(unknown.number, 40014);
    EXPECT_EQ(unknown.description, "Invalid argument");
    EXPECT_EQ(udp.sock.State(), CSocketDriver::kStateOpen);
    EXPECT_TRUE(udp.events.errors.empty());
}

TEST(DatagramSend, FailedSendtoIsAnErrorEventAndState9)
{
    BoundUdp udp;
    RawUdp peer;
    udp.sock.SetRemotePort(peer.port);
    // Larger than any UDP payload: the platform refuses it without touching the network.
    udp.sock.SendData(DataValue::FromBytes(DataValue::Bytes(70000, 1)));
    ASSERT_EQ(udp.events.errors.size(), 1u);
    EXPECT_EQ(udp.events.errors[0].number, 10040);
    EXPECT_EQ(udp.events.errors[0].source, "CSocketDriver.SendBufferedDataUDP");
    EXPECT_EQ(udp.sock.State(), CSocketDriver::kStateError);
    // From 9 only CloseSck and a new Bind bring it back; SendData binds again and fails.
    EXPECT_EQ(Raised([&] { udp.sock.SendData(Text("x")); }).number, 10022);
    udp.sock.CloseSck();
    udp.sock.Bind();
    udp.sock.SendData(Text("ok"));
    EXPECT_EQ(AsText(peer.Receive().value_or(std::vector<uint8_t>{})), "ok");
}

// The saver's recovery: its Error handler closes the socket and binds again.
TEST(DatagramSend, ErrorHandlerMayCloseAndBindAgain)
{
    BoundUdp udp;
    RawUdp peer;
    udp.sock.SetRemotePort(peer.port);
    struct Recover : Recorder {
        CSocketDriver *sock = nullptr;
        void Error(int16_t n, std::string &d, int32_t c, const std::string &s, const std::string &h, int32_t x,
                   bool &cancel) override
        {
            Recorder::Error(n, d, c, s, h, x, cancel);
            sock->CloseSck();
            sock->Bind();
        }
    } recover;
    recover.sock = &udp.sock;
    udp.sock.SetListener(&recover);
    udp.sock.SendData(DataValue::FromBytes(DataValue::Bytes(70000, 1)));
    EXPECT_EQ(recover.errors.size(), 1u);
    EXPECT_EQ(udp.sock.State(), CSocketDriver::kStateOpen);
    udp.sock.SendData(Text("again"));
    EXPECT_EQ(AsText(peer.Receive().value_or(std::vector<uint8_t>{})), "again");
}

TEST(DatagramArrival, FetchSetsSenderAndRepliesGoBackToIt)
{
    BoundUdp udp;
    RawUdp peer;
    std::string got;
    udp.events.onData = [&](int32_t) {
        DataValue text = Text("");
        udp.sock.GetData(text);
        got = text.StringValue();
    };
    peer.SendTo(udp.Port(), "hello");
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, "hello");
    EXPECT_EQ(udp.events.arrivals, std::vector<int32_t>{5});
    EXPECT_EQ(udp.sock.RemotePort(), peer.port);
    EXPECT_EQ(udp.sock.RemoteHostIP(), "127.0.0.1");
    EXPECT_EQ(udp.sock.RemoteHost(), "127.0.0.1") << "receiving never changes RemoteHost";

    udp.sock.SendData(Text("reply"));
    EXPECT_EQ(AsText(peer.Receive().value_or(std::vector<uint8_t>{})), "reply");
}

TEST(DatagramArrival, UnfetchedDatagramIsGoneAfterTheHandler)
{
    BoundUdp udp;
    RawUdp peer;
    std::vector<std::string> fetched;
    bool fetch = false;
    udp.events.onData = [&](int32_t) {
        if (!fetch)
            return;
        DataValue text = Text("");
        udp.sock.GetData(text);
        fetched.push_back(text.StringValue());
    };
    peer.SendTo(udp.Port(), "ignored");
    ASSERT_TRUE(PumpUntil([&] { return udp.events.arrivals.size() == 1; }));
    fetch = true;
    peer.SendTo(udp.Port(), "second");
    ASSERT_TRUE(PumpUntil([&] { return fetched.size() == 1; }));
    testsupport::Pump(100);
    EXPECT_EQ(fetched, std::vector<std::string>{"second"});
    EXPECT_EQ(udp.events.arrivals, (std::vector<int32_t>{7, 6}));
}

// A handler that fetches its datagram must not cost the datagram queued behind it.
TEST(DatagramArrival, FetchedDatagramDoesNotDropTheNextOne)
{
    BoundUdp udp;
    RawUdp peer;
    std::vector<std::string> fetched;
    udp.events.onData = [&](int32_t) {
        DataValue text = Text("");
        udp.sock.GetData(text);
        fetched.push_back(text.StringValue());
    };
    for (const char *s : {"one", "two", "three"})
        peer.SendTo(udp.Port(), s);
    ASSERT_TRUE(PumpUntil([&] { return fetched.size() == 3; }));
    EXPECT_EQ(fetched, (std::vector<std::string>{"one", "two", "three"}));
}

// Mended: a handler that ran a nested event loop (a modal box) before fetching lost
// its datagram, which the next one overwrote meanwhile.
TEST(DatagramArrival, NestedLoopInTheHandlerKeepsItsDatagram)
{
    BoundUdp udp;
    RawUdp peer;
    std::vector<std::string> fetched;
    int depth = 0;
    udp.events.onData = [&](int32_t) {
        ++depth;
        if (fetched.empty() && depth == 1) {
            // As a modal box would: the loop runs while the next datagram arrives.
            peer.SendTo(udp.Port(), "second");
            testsupport::Pump(300);
        }
        DataValue text = Text("");
        udp.sock.GetData(text);
        fetched.push_back(text.StringValue());
        --depth;
    };
    peer.SendTo(udp.Port(), "first");
    ASSERT_TRUE(PumpUntil([&] { return fetched.size() == 2; })) << fetched.size();
    EXPECT_EQ(fetched, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(udp.events.arrivals, (std::vector<int32_t>{5, 6}));
}

TEST(DatagramArrival, PeekThenGetGiveTheSameBytes)
{
    BoundUdp udp;
    RawUdp peer;
    DataValue peeked, taken;
    udp.events.onData = [&](int32_t) {
        udp.sock.PeekData(peeked);
        udp.sock.GetData(taken, DataValue::FromLong(DataValue::ByteArray));
    };
    peer.SendTo(udp.Port(), std::string("\x01\x00\x02", 3));
    ASSERT_TRUE(PumpUntil([&] { return !taken.IsEmpty(); }));
    EXPECT_EQ(peeked.ValueKind(), DataValue::ByteArray);
    EXPECT_EQ(peeked, taken);
    EXPECT_EQ(taken.BytesValue(), (DataValue::Bytes{1, 0, 2}));
}

TEST(DatagramArrival, LongFetchWithThreeBytesTakesNothing)
{
    BoundUdp udp;
    RawUdp peer;
    DataValue number = DataValue::FromLong(77);
    DataValue rest = Text("");
    udp.events.onData = [&](int32_t) {
        udp.sock.GetData(number);
        udp.sock.GetData(rest);
    };
    peer.SendTo(udp.Port(), "xyz");
    ASSERT_TRUE(PumpUntil([&] { return !udp.events.arrivals.empty(); }));
    EXPECT_EQ(number, DataValue::FromLong(77)) << "untouched";
    EXPECT_EQ(rest.StringValue(), "xyz") << "and nothing taken";
}

TEST(DatagramArrival, ShortFetchCutsTheDatagramAndRaises10040)
{
    BoundUdp udp;
    RawUdp peer;
    DataValue text = Text("");
    std::optional<SocketError> raised;
    udp.events.onData = [&](int32_t) {
        try {
            udp.sock.GetData(text, {}, DataValue::FromLong(5));
        } catch (const SocketError &e) {
            raised = e;
        }
    };
    peer.SendTo(udp.Port(), "0123456789abcdefghij");
    ASSERT_TRUE(PumpUntil([&] { return raised.has_value(); }));
    EXPECT_EQ(text.StringValue(), "01234");
    EXPECT_EQ(raised->number, 10040);
    EXPECT_EQ(raised->description, "Message too long.");
    EXPECT_EQ(raised->source, "CSocketDriver.RecvData");
    EXPECT_EQ(udp.sock.BytesReceived(), 0) << "the other 15 bytes are gone";
}

TEST(DatagramArrival, MaxLenZeroDropsAndNegativeIsRefused)
{
    BoundUdp udp;
    RawUdp peer;
    DataValue data = DataValue::FromBytes({9});
    std::vector<SocketError> raised;
    udp.events.onData = [&](int32_t) {
        for (int32_t maxLen : {-1, 0}) {
            try {
                udp.sock.GetData(data, {}, DataValue::FromLong(maxLen));
            } catch (const SocketError &e) {
                raised.push_back(e);
            }
        }
    };
    peer.SendTo(udp.Port(), "abc");
    ASSERT_TRUE(PumpUntil([&] { return raised.size() == 2; }));
    EXPECT_EQ(raised[0].number, 40014);
    EXPECT_EQ(raised[0].source, "CSocketDriver.GetData");
    EXPECT_EQ(raised[1].number, 10040);
    EXPECT_EQ(raised[1].source, "CSocketDriver.RecvData");
    EXPECT_EQ(data, DataValue::FromBytes({}));
    EXPECT_EQ(udp.sock.BytesReceived(), 0);
}

TEST(DatagramArrival, GetDataWithNothingWaitingLeavesData)
{
    BoundUdp udp;
    DataValue data = Text("kept");
    udp.sock.GetData(data);
    EXPECT_EQ(data.StringValue(), "kept");

    CSocketDriver closed;
    closed.SetProtocol(CSocketDriver::kProtocolUdp);
    EXPECT_EQ(Raised([&] { closed.GetData(data); }).number, 40006);
    EXPECT_EQ(Raised([&] { closed.PeekData(data); }).source, "CSocketDriver.PeekData");
}

// Entries that bypass the wire: the dispatcher's messages handed in directly.
TEST(DatagramEvents, ReadinessErrorMovesUdpObjectTo9)
{
    BoundUdp udp;
    const int32_t h = udp.sock.SocketHandle();
    udp.sock.WndProc(0, 3000, h, 1);
    udp.sock.WndProc(0, modSocketDriver::SocketEventMessage, h, socklayer::FD_WRITE);
    EXPECT_TRUE(udp.events.log.empty());
    EXPECT_EQ(udp.sock.State(), CSocketDriver::kStateOpen);

    udp.sock.WndProc(0, modSocketDriver::SocketEventMessage, h, socklayer::FD_READ | (10054 << 16));
    EXPECT_EQ(udp.sock.State(), CSocketDriver::kStateError);
    ASSERT_EQ(udp.events.errors.size(), 1u);
    EXPECT_EQ(udp.events.errors[0].number, 10054);
    EXPECT_EQ(udp.events.errors[0].description, "Connection reset by peer.");
    EXPECT_EQ(udp.events.errors[0].source, "CSocketDriver.PostSocket");
}

TEST(DatagramEvents, MessageBoxOnlyWhenTheListenerAsks)
{
    struct Case {
        std::optional<bool> cancel;
        bool shown;
    };
    for (const Case c : {Case{std::nullopt, false}, Case{true, false}, Case{false, true}}) {
        BoundUdp udp;
        BoxRecorder box;
        udp.sock.SetMessageBox(&box);
        udp.events.setCancelDisplay = c.cancel;
        udp.events.replaceDescription = "changed by the handler";
        udp.sock.WndProc(0, modSocketDriver::SocketEventMessage, udp.sock.SocketHandle(),
                         socklayer::FD_READ | (10061 << 16));
        ASSERT_EQ(box.shown.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(box.shown[0].first, "Connection refused.");
            EXPECT_EQ(box.shown[0].second, "CSocketDriver.PostSocket");
        }
    }
}

TEST(DatagramProperties, RefusalsStateBeforeRange)
{
    BoundUdp udp; // UDP in state 1
    struct Case {
        std::function<void()> write;
        int32_t number;
        std::string source;
    };
    const std::vector<Case> cases = {
        {[&] { udp.sock.SetLocalPort(-1); }, 40020, "CSocketDriver.LocalPort"},
        {[&] { udp.sock.SetProtocol(0); }, 40020, "CSocketDriver.Protocol"},
        {[&] { udp.sock.SetRemotePort(65536); }, 40014, "CSocketDriver.RemotePort"},
        {[&] { udp.sock.SetRemotePort(-1); }, 40014, "CSocketDriver.RemotePort"},
    };
    const int32_t localPort = udp.sock.LocalPort();
    for (const auto &c : cases) {
        const SocketError e = Raised(c.write);
        EXPECT_EQ(e.number, c.number) << c.source;
        EXPECT_EQ(e.source, c.source);
    }
    EXPECT_EQ(udp.sock.LocalPort(), localPort);
    EXPECT_EQ(udp.sock.Protocol(), CSocketDriver::kProtocolUdp);
    EXPECT_EQ(udp.sock.RemotePort(), 0);
    udp.sock.SetRemotePort(65535); // a UDP object takes remote fields in any state
    udp.sock.SetRemoteHost("example");
    EXPECT_EQ(udp.sock.RemotePort(), 65535);

    CSocketDriver fresh;
    fresh.SetLocalPort(65535);
    fresh.SetLocalPort(0);
    EXPECT_EQ(Raised([&] { fresh.SetLocalPort(65536); }).number, 40014);
    fresh.SetProtocol(7); // no range test; any non-zero value is UDP
    EXPECT_EQ(fresh.Protocol(), 7);
}

TEST(DatagramLibrary, StartedWhileAnyObjectLives)
{
    const int32_t before = modSocketDriver::UserCount();
    auto first = std::make_unique<CSocketDriver>();
    auto second = std::make_unique<CSocketDriver>();
    EXPECT_EQ(modSocketDriver::UserCount(), before + 2);
    first.reset();
    EXPECT_TRUE(modSocketDriver::Started());
    second.reset();
    EXPECT_EQ(modSocketDriver::UserCount(), before);
    EXPECT_EQ(modSocketDriver::Started(), before > 0);
}

} // namespace
