#include "Reading.h"
#include "TimeZoneGuard.h"
#include "UdpClient.h"
#include "udp/UdpResponder.h"

#include <gtest/gtest.h>
#include <thread>

using namespace temperd;

namespace {

// A responder on a free port, answering on a thread of its own.
class RunningResponder {
public:
    RunningResponder(const ReadingStore &store, unsigned rate, const std::string &address = "127.0.0.1")
        : m_responder(store, rate)
    {
        m_bound = m_responder.Bind(address, 0);
        if (m_bound.empty())
            m_thread = std::thread([this] { m_responder.Run(); });
    }
    ~RunningResponder()
    {
        m_responder.Stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    const std::string &BindError() const { return m_bound; }
    std::uint16_t Port() const { return m_responder.LocalPort(); }

private:
    UdpResponder m_responder;
    std::string m_bound;
    std::thread m_thread;
};

constexpr int kReplyWaitMs = 2000;
// UDP on loopback keeps order: once the reply to a later good request is in, any reply
// to the earlier ones would have come first. A short wait afterwards catches strays.
constexpr int kStrayWaitMs = 150;

} // namespace

TEST(UdpResponder, AnswersOnlyValidRequests)
{
    const TimeZoneGuard zone("UTC0");
    ReadingStore store;
    ASSERT_TRUE(store.Publish({-34.6, 1354872240}));
    RunningResponder server(store, 0);
    ASSERT_EQ(server.BindError(), "");
    UdpClient saver;

    std::string badCheck = UdpClient::Request();
    badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
    const std::string ignored[] = {
        UdpClient::Request().substr(0, 12),    UdpClient::Request() + "x", badCheck,
        "TX" + UdpClient::Request().substr(2), std::string(1000, 't'),     "",
    };
    for (const std::string &datagram : ignored)
        ASSERT_TRUE(saver.Send(datagram, server.Port()));
    ASSERT_TRUE(saver.Send(UdpClient::Request("Scr_X "), server.Port()));
    EXPECT_EQ(saver.Receive(kReplyWaitMs), "07.12.2012 09:24:00 -34.6");
    EXPECT_EQ(saver.Receive(kStrayWaitMs), std::nullopt);
}

TEST(UdpResponder, SilentUntilTheFirstReading)
{
    const TimeZoneGuard zone("UTC0");
    ReadingStore store;
    RunningResponder server(store, 0);
    ASSERT_EQ(server.BindError(), "");
    UdpClient saver;
    ASSERT_TRUE(saver.Send(UdpClient::Request(), server.Port()));
    EXPECT_EQ(saver.Receive(kStrayWaitMs), std::nullopt);
    ASSERT_TRUE(store.Publish({0.0, 1354872240}));
    ASSERT_TRUE(saver.Send(UdpClient::Request(), server.Port()));
    EXPECT_EQ(saver.Receive(kReplyWaitMs), "07.12.2012 09:24:00 0.0");
}

TEST(UdpResponder, BurstFromOneSenderIsCut)
{
    ReadingStore store;
    ASSERT_TRUE(store.Publish({1.0, 1354872240}));
    RunningResponder server(store, 2);
    ASSERT_EQ(server.BindError(), "");
    UdpClient greedy, polite;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(greedy.Send(UdpClient::Request(), server.Port()));
    // The limit is per address, and both clients are 127.0.0.1: the second one shares
    // the spent budget, which is what stops one host from flooding through many ports.
    ASSERT_TRUE(polite.Send(UdpClient::Request(), server.Port()));
    int replies = 0;
    while (greedy.Receive(kStrayWaitMs))
        ++replies;
    EXPECT_EQ(replies, 2);
    EXPECT_EQ(polite.Receive(0), std::nullopt);
}

TEST(UdpResponder, BusyPortIsAClearError)
{
    ReadingStore store;
    RunningResponder first(store, 0);
    ASSERT_EQ(first.BindError(), "");
    UdpResponder second(store, 0);
    const std::string error = second.Bind("127.0.0.1", first.Port());
    EXPECT_NE(error.find("cannot listen on 127.0.0.1:"), std::string::npos) << error;
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

// On the wildcard address the kernel would send every reply from the address of its
// route back to the sender, here 127.0.0.1, whatever address was asked; a saver drops
// a reply from an address it did not poll.
TEST(UdpResponder, RepliesFromTheAddressTheRequestWentTo)
{
    ReadingStore store;
    ASSERT_TRUE(store.Publish({1.0, 1354872240}));
    RunningResponder server(store, 0, "0.0.0.0");
    ASSERT_EQ(server.BindError(), "");
    const int client = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    for (const char *asked : {"127.0.0.2", "127.0.0.1", "127.0.0.3"}) {
        SCOPED_TRACE(asked);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.Port());
        ASSERT_EQ(::inet_pton(AF_INET, asked, &to.sin_addr), 1);
        const std::string request = UdpClient::Request();
        ASSERT_EQ(
            ::sendto(client, request.data(), request.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to),
            static_cast<ssize_t>(request.size()));
        pollfd watch{client, POLLIN, 0};
        ASSERT_EQ(::poll(&watch, 1, kReplyWaitMs), 1) << "no reply";
        char reply[64];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ASSERT_GT(::recvfrom(client, reply, sizeof reply, 0, reinterpret_cast<sockaddr *>(&from), &fromSize), 0);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        EXPECT_STREQ(text, asked);
        EXPECT_EQ(ntohs(from.sin_port), server.Port());
    }
    ::close(client);
}
