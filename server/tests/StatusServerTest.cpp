#include "FreePort.h"
#include "Process.h"
#include "TempDir.h"
#include "UdpClient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A temperd on the simulated source with its page on loopback.
class StatusServer : public TempDir {
protected:
    void StartTemperd(const std::vector<std::string> &extra = {})
    {
        m_udpPort = FreeLoopbackPort(SOCK_DGRAM);
        m_httpPort = FreeLoopbackPort(SOCK_STREAM);
        std::vector<std::string> argv{TEMPERD_BINARY,
                                      "--source",
                                      "sim",
                                      "--listen",
                                      "127.0.0.1",
                                      "--port",
                                      std::to_string(m_udpPort),
                                      "--interval",
                                      "1",
                                      "--rate",
                                      "0",
                                      "--http",
                                      "127.0.0.1:" + std::to_string(m_httpPort),
                                      "--state-dir",
                                      PathOf("state")};
        argv.insert(argv.end(), extra.begin(), extra.end());
        m_temperd = std::make_unique<testsupport::ChildProcess>(argv);
        httplib::Client client("127.0.0.1", m_httpPort);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto answer = client.Get("/api/v1/reading");
            if (answer && answer->status == 200 && answer->body.find("\"celsius\":null") == std::string::npos)
                return;
            std::this_thread::sleep_for(50ms);
        }
        FAIL() << "no reading on the page\n" << m_temperd->Errors();
    }

    int Stop()
    {
        m_temperd->Signal(SIGTERM);
        return m_temperd->WaitExit(30s).value_or(-1);
    }

    std::uint16_t m_udpPort = 0;
    std::uint16_t m_httpPort = 0;
    std::unique_ptr<testsupport::ChildProcess> m_temperd;
};

TEST_F(StatusServer, AnswersWhatIsAskedAndRefusesTheRest)
{
    StartTemperd({"--keep-days", "2"});
    httplib::Client client("127.0.0.1", m_httpPort);
    const struct {
        const char *method;
        const char *path;
        int status;
        const char *says;
    } cases[] = {
        {"GET", "/", 200, "<svg class=\"curve\""},
        {"GET", "/history?hours=48", 200, "Последние 2\u00a0дн"},
        {"GET", "/history?hours=0", 400, "from 1 to 48"},
        {"GET", "/metrics", 200, "temperd_source_up 1\n"},
        {"GET", "/api/v1/reading", 200, "\"source\":{"},
        {"GET", "/api/v1/history", 200, "\"stepSeconds\":60,"},
        {"GET", "/api/v1/history?hours=48", 200, "\"points\":[{"},
        {"GET", "/api/v1/history?hours=49", 400, "from 1 to 48"},
        {"GET", "/api/v1/history?hours=abc", 400, "whole number"},
        {"GET", "/api/v1/history?hours=184467440737095516160", 400, "whole number"},
        {"GET", "/../../etc/passwd", 404, "no such page"},
        {"GET", "/api/v1/%2e%2e/%2e%2e/etc/passwd", 404, "no such page"},
        {"POST", "/metrics", 405, "only GET and HEAD"},
        {"PUT", "/api/v1/reading", 405, "only GET and HEAD"},
        {"DELETE", "/", 405, "only GET and HEAD"},
        {"OPTIONS", "/", 405, "only GET and HEAD"},
    };
    for (const auto &c : cases) {
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        const auto answer = client.send(request);
        ASSERT_TRUE(answer) << c.method << " " << c.path;
        EXPECT_EQ(answer->status, c.status) << c.method << " " << c.path;
        EXPECT_NE(answer->body.find(c.says), std::string::npos) << c.method << " " << c.path << "\n" << answer->body;
        if (c.status == 405) {
            EXPECT_EQ(answer->get_header_value("Allow"), "GET, HEAD");
        }
    }
    const auto page = client.Get("/", {{"Accept-Language", "en-GB,en;q=0.9"}});
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("Outdoor temperature"), std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    const auto head = client.Head("/metrics");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
    const auto json = nlohmann::json::parse(client.Get("/api/v1/reading")->body);
    EXPECT_EQ(json["source"]["name"], "sim");
    EXPECT_TRUE(json["today"]["lowest"].is_object()) << json.dump();
    EXPECT_EQ(Stop(), 0);
}

// A connection to the page that the test drives byte by byte.
int ConnectTo(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Non-blocking: a connect past the server's backlog waits, and this test must not.
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    return fd;
}

// Many such connections, each one's handshake done (or given up on after a second), so
// that the server has them all before the test goes on. A batch at a time, within the
// server's listen backlog: a connection past it waits a second to try again.
std::vector<int> ConnectMany(std::uint16_t port, int count)
{
    std::vector<int> fds;
    while (static_cast<int>(fds.size()) < count) {
        std::vector<pollfd> batch;
        for (int i = 0; i < 16 && static_cast<int>(fds.size()) < count; ++i) {
            fds.push_back(ConnectTo(port));
            batch.push_back({fds.back(), POLLOUT, 0});
        }
        for (const auto end = std::chrono::steady_clock::now() + 1s; std::chrono::steady_clock::now() < end;) {
            ::poll(batch.data(), batch.size(), 100);
            if (std::all_of(batch.begin(), batch.end(), [](const pollfd &fd) { return fd.revents != 0; }))
                break;
        }
    }
    return fds;
}

// Whatever the server sent on a connection until it closed it, or nothing when it is still
// open after the wait.
std::optional<std::string> ReceiveUntilClosed(int fd, std::chrono::milliseconds wait)
{
    std::string received;
    for (const auto end = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < end;) {
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return received;
        if (got > 0)
            received.append(buffer, static_cast<std::size_t>(got));
        else
            std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// Clients that send their header a byte a second, more of them than the page keeps open:
// a fresh client is still answered, every saver's poll too, the slow ones are cut off once
// their header time is up, and a stop does not wait for those still sending.
TEST_F(StatusServer, SlowClientsHoldNeitherThePageNorTheSaversNorAStop)
{
    StartTemperd();
    std::vector<int> slow = ConnectMany(m_httpPort, 200);
    const auto began = std::chrono::steady_clock::now();
    UdpClient saver;
    int answered = 0;
    const char header[] = "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    const auto dribble = [&slow, &header](int second) {
        for (const int fd : slow)
            [[maybe_unused]] const auto sent =
                ::send(fd, header + std::min<int>(second, sizeof header - 2), 1, MSG_NOSIGNAL);
    };
    for (int second = 0; second < 4; ++second) {
        dribble(second);
        if (second == 2) {
            // Within the time a header has: a client held behind the slow ones would wait
            // far longer.
            httplib::Client fresh("127.0.0.1", m_httpPort);
            fresh.set_connection_timeout(5);
            fresh.set_read_timeout(5);
            const auto page = fresh.Get("/");
            ASSERT_TRUE(page) << "the page was held by the slow clients";
            EXPECT_EQ(page->status, 200);
            EXPECT_NE(page->body.find("<svg class=\"curve\""), std::string::npos);
        }
        for (int poll = 0; poll < 10; ++poll) {
            ASSERT_TRUE(saver.Send(UdpClient::Request(), m_udpPort));
            answered += saver.Receive(1000).has_value() ? 1 : 0;
            std::this_thread::sleep_for(90ms);
        }
    }
    EXPECT_EQ(answered, 40) << "every poll answered while the page was held";
    // Still sending a byte a second, yet each is cut off within the header's time (5 s)
    // from its start, with a word why where the socket still takes one.
    for (int second = 4; std::chrono::steady_clock::now() - began < 6s; ++second) {
        dribble(second);
        std::this_thread::sleep_for(1s);
    }
    int held = 0;
    for (const int fd : slow) {
        const auto said = ReceiveUntilClosed(fd, 2s);
        held += said ? 0 : 1;
        if (said && !said->empty()) {
            EXPECT_TRUE(said->starts_with("HTTP/1.1 408 ")) << *said;
        }
        ::close(fd);
    }
    EXPECT_EQ(held, 0) << "slow clients still connected after their header time";

    // Stopped while new ones still send: at once.
    slow = ConnectMany(m_httpPort, 20);
    dribble(0);
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(Stop(), 0) << m_temperd->Errors();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
    for (const int fd : slow)
        ::close(fd);
}

// Requests on one connection, as a client may send them: each is answered in turn, and one
// whose end the server cannot be sure of (a refused body, a header it cannot read) closes
// the connection rather than being read as the next request.
TEST_F(StatusServer, RequestsOnOneConnectionAreReadOneByOne)
{
    StartTemperd();
    const std::string tooLong = "GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n";
    const struct {
        std::string sent;
        std::vector<const char *> answers; // the status lines in order, and nothing more
        const char *says;
    } cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\nGET /api/v1/reading HTTP/1.1\r\nHost: x\r\nConnection: "
         "close\r\n\r\n",
         {"HTTP/1.1 200 OK", "HTTP/1.1 200 OK"},
         "\"celsius\":"},
        {"HEAD / HTTP/1.1\r\nHost: x\r\n\r\nGET /nowhere HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         {"HTTP/1.1 200 OK", "HTTP/1.1 404 Not Found"},
         "no such page"},
        {"POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 34\r\n\r\nGET /metrics HTTP/1.1\r\nHost: x\r\n\r\n",
         {"HTTP/1.1 405 Method Not Allowed"},
         "Connection: close"},
        {"GET /%zz/../x y HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n", {"HTTP/1.1 400 Bad Request"}, ""},
        {tooLong, {"HTTP/1.1 431 Request Header Fields Too Large"}, ""},
    };
    for (const auto &c : cases) {
        const int fd = ConnectTo(m_httpPort);
        std::this_thread::sleep_for(50ms);
        for (std::size_t sent = 0; sent < c.sent.size();) {
            const ssize_t n = ::send(fd, c.sent.data() + sent, c.sent.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        const auto said = ReceiveUntilClosed(fd, 10s);
        ::close(fd);
        ASSERT_TRUE(said) << c.sent.substr(0, 60) << ": the connection was not closed";
        std::vector<std::string> statuses;
        for (auto at = said->find("HTTP/1.1 "); at != std::string::npos; at = said->find("HTTP/1.1 ", at + 1))
            statuses.push_back(said->substr(at, said->find("\r\n", at) - at));
        EXPECT_EQ(statuses, std::vector<std::string>(c.answers.begin(), c.answers.end())) << *said;
        EXPECT_NE(said->find(c.says), std::string::npos) << *said;
    }
    EXPECT_EQ(Stop(), 0);
}

} // namespace
