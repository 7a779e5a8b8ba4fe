// The two socket controls of the Windows savers, on real loopback sockets and the
// thread's own message loop, as the programs run them.
#include "DriverSaverSocket.h"
#include "RawSocket.h"
#include "Wait.h"
#include "WsaSaverSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// One round of the program's message loop.
void PumpMessages()
{
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The reading server's side: a UDP socket on 127.0.0.1 that sees who sent what and
// answers there.
class FakeServer {
public:
    FakeServer()
    {
        testsupport::StartSocketsOnce();
        m_socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof local;
        u_long nonBlocking = 1;
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
        EXPECT_EQ(::getsockname(m_socket, reinterpret_cast<sockaddr *>(&local), &length), 0);
        EXPECT_EQ(::ioctlsocket(m_socket, FIONBIO, &nonBlocking), 0);
        port = ntohs(local.sin_port);
    }
    ~FakeServer() { ::closesocket(m_socket); }
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    // Every datagram waiting now; the last sender's port is kept for Reply.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        char buffer[2048];
        sockaddr_in from{};
        int length = sizeof from;
        for (int n;
             (n = ::recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length)) >= 0;
             length = sizeof from) {
            taken.emplace_back(buffer, static_cast<std::size_t>(n));
            m_peer = from;
        }
        return taken;
    }
    void Reply(const std::string &bytes)
    {
        ASSERT_NE(m_peer.sin_port, 0) << "nobody sent anything yet";
        ASSERT_EQ(::sendto(m_socket, bytes.data(), static_cast<int>(bytes.size()), 0,
                           reinterpret_cast<const sockaddr *>(&m_peer), sizeof m_peer),
                  static_cast<int>(bytes.size()));
    }

    int port = 0;

private:
    SOCKET m_socket = INVALID_SOCKET;
    sockaddr_in m_peer{};
};

template <typename T> std::unique_ptr<SaverSocket> MakeSocket();
template <> std::unique_ptr<SaverSocket> MakeSocket<WsaSaverSocket>()
{
    return std::make_unique<WsaSaverSocket>(::GetModuleHandleW(nullptr));
}
template <> std::unique_ptr<SaverSocket> MakeSocket<DriverSaverSocket>()
{
    return std::make_unique<DriverSaverSocket>();
}

// A bound socket as the saver's start-up leaves it, with its events counted.
template <typename T> class SaverSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        socket = MakeSocket<T>();
        socket->SetProtocol(SaverSocket::kProtocolUdp);
        socket->Bind();
        socket->SetRemotePort(server.port);
        socket->Sent = [this](const std::string &address) { sent.push_back(address); };
        socket->Error = [this](int number, const std::string &, bool *cancel) {
            errors.push_back(number);
            *cancel = true;
        };
    }

    // Pumps messages until the server has received count datagrams, or 5 s passed.
    std::vector<std::string> Received(std::size_t count)
    {
        std::vector<std::string> all;
        testsupport::WaitUntil(
            [&] {
                for (std::string &d : server.Take())
                    all.push_back(std::move(d));
                return all.size() >= count;
            },
            5000, PumpMessages);
        return all;
    }

    FakeServer server;
    std::unique_ptr<SaverSocket> socket;
    std::vector<std::string> sent;
    std::vector<int> errors;
};

using SocketKinds = ::testing::Types<WsaSaverSocket, DriverSaverSocket>;
class SocketKindNames {
public:
    template <typename T> static std::string GetName(int)
    {
        return std::is_same_v<T, WsaSaverSocket> ? "Wsa" : "Driver";
    }
};
TYPED_TEST_SUITE(SaverSocketTest, SocketKinds, SocketKindNames);

} // namespace

// A poll goes out as it is, every byte, and the reply comes back through DataArrival on
// the message loop; GetData names its sender.
TYPED_TEST(SaverSocketTest, RequestGoesOutAndTheReplyComesBack)
{
    const std::string request = "txScr_X 1.06\xC4";
    this->socket->SetRemoteHost("127.0.0.1");
    this->socket->SendData(request);
    EXPECT_EQ(this->Received(1), std::vector<std::string>{request});
    EXPECT_EQ(this->sent, std::vector<std::string>{"127.0.0.1"});

    std::vector<std::pair<int, std::string>> arrived;
    this->socket->DataArrival = [&](int bytesTotal) { arrived.emplace_back(bytesTotal, this->socket->GetData()); };
    const std::string reply = "07.12.2012 09:24:00 -34.6";
    this->server.Reply(reply);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !arrived.empty(); }, 5000, PumpMessages));
    EXPECT_EQ(arrived.front(), std::make_pair(25, reply));
    EXPECT_EQ(this->socket->RemoteHostIP(), "127.0.0.1");
    EXPECT_EQ(this->socket->RemotePort(), this->server.port);
    EXPECT_TRUE(this->errors.empty());
}

// A datagram the handler leaves (too long to be a reply) is dropped, and the one behind
// it still arrives.
TYPED_TEST(SaverSocketTest, UnfetchedDatagramDoesNotHoldBackTheNext)
{
    this->socket->SetRemoteHost("127.0.0.1");
    this->socket->SendData("poll");
    ASSERT_EQ(this->Received(1).size(), 1u);
    std::vector<int> sizes;
    std::string fetched;
    this->socket->DataArrival = [&](int bytesTotal) {
        sizes.push_back(bytesTotal);
        if (bytesTotal <= 30)
            fetched = this->socket->GetData();
    };
    this->server.Reply(std::string(40, 'x'));
    this->server.Reply("07.12.2012 09:24:00 -34.6");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sizes.size() >= 2; }, 5000, PumpMessages));
    testsupport::Settle(200, PumpMessages);
    EXPECT_EQ(sizes, (std::vector<int>{40, 25}));
    EXPECT_EQ(fetched, "07.12.2012 09:24:00 -34.6");
}

// A host name is looked up behind the call, never inside it: the datagram leaves from
// the message loop once the answer is in.
TYPED_TEST(SaverSocketTest, HostNameIsResolvedOutsideTheCall)
{
    this->socket->SetRemoteHost("localhost");
    this->socket->SendData("by name");
    EXPECT_TRUE(this->sent.empty()) << "the name was looked up inside SendData";
    EXPECT_EQ(this->Received(1), std::vector<std::string>{"by name"});
    EXPECT_EQ(this->sent, std::vector<std::string>{"127.0.0.1"});
}

// A poll still waiting for its name when the next one goes out is dropped; a name that
// does not resolve loses its datagram without an error, and the socket goes on working.
TYPED_TEST(SaverSocketTest, UnresolvedOrOvertakenNamesLoseTheirDatagramQuietly)
{
    this->socket->SetRemoteHost("localhost");
    this->socket->SendData("overtaken");
    this->socket->SetRemoteHost("127.0.0.1");
    this->socket->SendData("second");
    this->socket->SetRemoteHost("no-such-host.invalid");
    EXPECT_NO_THROW(this->socket->SendData("unknown"));
    testsupport::Settle(1500, PumpMessages);
    EXPECT_EQ(this->server.Take(), std::vector<std::string>{"second"});
    EXPECT_EQ(this->sent, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(this->errors.empty());

    this->socket->SetRemoteHost("127.0.0.1");
    this->socket->SendData("third");
    EXPECT_EQ(this->Received(1), std::vector<std::string>{"third"});
}

// A name found while the loop was busy elsewhere, its answer not handled yet, is still
// dropped cleanly when the next poll overtakes it: the look-up's worker is gone by then,
// and the control lets go of the last hold on it.
TYPED_TEST(SaverSocketTest, NameFoundButNotHandledYetIsOvertakenCleanly)
{
    this->socket->SetRemoteHost("localhost");
    this->socket->SendData("overtaken");
    ::Sleep(1000);
    this->socket->SetRemoteHost("127.0.0.1");
    this->socket->SendData("second");
    EXPECT_EQ(this->Received(1), std::vector<std::string>{"second"});
    testsupport::Settle(200, PumpMessages);
    EXPECT_TRUE(this->server.Take().empty());
    EXPECT_EQ(this->sent, std::vector<std::string>{"127.0.0.1"});
}

// Nothing to send is no datagram: it is no error, even before a host is set, and a poll
// still waiting for its host's name is not dropped for it.
TYPED_TEST(SaverSocketTest, EmptyPayloadIsNoDatagram)
{
    EXPECT_NO_THROW(this->socket->SendData(""));
    this->socket->SetRemoteHost("localhost");
    this->socket->SendData("by name");
    EXPECT_NO_THROW(this->socket->SendData(""));
    EXPECT_EQ(this->Received(1), std::vector<std::string>{"by name"});
    testsupport::Settle(200, PumpMessages);
    EXPECT_TRUE(this->server.Take().empty());
    EXPECT_EQ(this->sent, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(this->errors.empty());
}

// The computer's LAN address, which the provider guess reads before the socket is bound:
// the first address of the adapter with the default route. In a network of loopback alone
// there is none, and both give the address of a machine without a network; the run on a
// home network of its own (scripts/wine-lan-run, with a decoy adapter listed first) names
// the address it expects.
TYPED_TEST(SaverSocketTest, LocalAddressIsTheDefaultRoutesAdapters)
{
    const char *expected = std::getenv("NIVALIS_EXPECTED_MACHINE_ADDRESS");
    EXPECT_EQ(MakeSocket<TypeParam>()->LocalIP(), expected ? expected : "127.0.0.1");
}

// A socket closed by the error handler (as Nivalis's does before binding again) sends
// again once bound; NivalisX's control refuses a second bind of an open socket.
TEST(WsaSaverSocket, ClosedSocketBindsAgainAndSends)
{
    FakeServer server;
    WsaSaverSocket socket(::GetModuleHandleW(nullptr));
    socket.SetProtocol(SaverSocket::kProtocolUdp);
    socket.Bind();
    EXPECT_THROW(socket.Bind(), SaverSocket::Failure);
    socket.CloseSck();
    socket.SetRemoteHost("127.0.0.1");
    socket.SetRemotePort(server.port);
    EXPECT_THROW(socket.SendData("closed"), SaverSocket::Failure);
    socket.Bind();
    socket.SendData("open again");
    std::vector<std::string> got;
    testsupport::WaitUntil([&] { return !(got = server.Take()).empty(); }, 5000, PumpMessages);
    EXPECT_EQ(got, std::vector<std::string>{"open again"});
}
