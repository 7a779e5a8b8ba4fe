#include "FreePort.h"
#include "Process.h"
#include "TempDir.h"
#include "UdpClient.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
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

// Clients that take their time over a header hold the page, never the savers' answers,
// and a stop ends the server even while they still send.
TEST_F(StatusServer, SlowClientsDoNotHoldTheSaversOrAStop)
{
    StartTemperd();
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_httpPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Non-blocking: past the queue and the backlog a connect waits, and this test must not.
        ASSERT_EQ(::fcntl(fd, F_SETFL, O_NONBLOCK), 0);
        ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
        slow.push_back(fd);
    }
    UdpClient saver;
    int answered = 0;
    const char header[] = "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    for (int second = 0; second < 4; ++second) {
        for (const int fd : slow)
            [[maybe_unused]] const auto sent =
                ::send(fd, header + std::min<int>(second, sizeof header - 2), 1, MSG_NOSIGNAL);
        for (int poll = 0; poll < 10; ++poll) {
            ASSERT_TRUE(saver.Send(UdpClient::Request(), m_udpPort));
            answered += saver.Receive(1000).has_value() ? 1 : 0;
            std::this_thread::sleep_for(90ms);
        }
    }
    EXPECT_EQ(answered, 40) << "every poll answered while the page was held";
    // Stopped while they still hold the workers: within the read timeouts.
    std::atomic<bool> stopped{false};
    std::thread dribble([&slow, &stopped] {
        while (!stopped.load()) {
            for (const int fd : slow)
                [[maybe_unused]] const auto sent = ::send(fd, "a", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(1s);
        }
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Stop(), 0) << m_temperd->Errors();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    stopped.store(true);
    dribble.join();
    for (const int fd : slow)
        ::close(fd);
}

} // namespace
