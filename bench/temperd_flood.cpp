// temperd under a flood, the real program on loopback: many sender addresses (the whole
// of 127.0.0.0/8 is local, so each sender binds an address of its own), a few senders that
// ask far above the rate, and datagrams that are no request at all; meanwhile one sender
// polls as a saver does. It reports replies per sender against the rate, temperd's memory
// before, during and after, and how many of the saver's polls were answered.
// Not a Google Benchmark, so bench/run.sh does not list it; run it inside the loopback-only
// namespace: scripts/netns-run build-bench/bench/bench_temperd_flood

#include "TemperdBenchSupport.h"
#include "ReadingProtocol.h"
#include "mPublic.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kPort = 25009;
constexpr unsigned kRate = 20;

sockaddr_in Address(std::uint32_t hostOrder, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(hostOrder);
    return address;
}

// 127.1.0.0 onwards: distinct, local, and clear of 127.0.0.1 where temperd listens.
std::uint32_t SenderAddress(std::uint32_t index) { return 0x7F010000u + index; }

// nivalis's poll, byte for byte.
std::string Request()
{
    return readingprotocol::RequestText(readingprotocol::kTagNivalis, mPublic::kVersionMajor, mPublic::kVersionMinor);
}

// A UDP socket bound to one sender address, connected to temperd.
class Sender {
public:
    explicit Sender(std::uint32_t address) : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        const sockaddr_in local = Address(address, 0);
        const sockaddr_in server = Address(0x7F000001u, kPort);
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0
               && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0;
    }
    ~Sender() { ::close(m_fd); }
    Sender(const Sender &) = delete;
    Sender &operator=(const Sender &) = delete;

    bool Ok() const { return m_ok; }
    void Send(const std::string &datagram) { ::send(m_fd, datagram.data(), datagram.size(), 0); }
    // Replies waiting now or arriving within waitMs, then any that follow close behind.
    int Replies(int waitMs)
    {
        int count = 0;
        char buffer[64];
        pollfd watch{m_fd, POLLIN, 0};
        while (::poll(&watch, 1, count == 0 ? waitMs : 2) == 1 && ::recv(m_fd, buffer, sizeof buffer, 0) > 0)
            ++count;
        return count;
    }

private:
    int m_fd;
    bool m_ok = false;
};

} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // temperd with a fixed reading, as the daemon runs it.
    char valueFile[] = "/tmp/temperd-flood-XXXXXX";
    const int valueFd = ::mkstemp(valueFile);
    if (valueFd < 0 || ::write(valueFd, "-12.3\n", 6) != 6)
        return 1;
    ::close(valueFd);
    const std::string source = std::string("value:") + valueFile;
    const std::string port = std::to_string(kPort);
    const std::string rate = std::to_string(kRate);
    const char *argv[] = {TEMPERD_BINARY, "--listen",     "127.0.0.1", "--port",     port.c_str(),
                          "--source",     source.c_str(), "--rate",    rate.c_str(), nullptr};
    pid_t temperd = 0;
    if (::posix_spawn(&temperd, TEMPERD_BINARY, nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
        return 1;

    // The saver: polls through the whole run, each waiting up to a second for its answer
    // (the real one waits two) and the next following 100 ms after; counted per phase.
    std::atomic<bool> flooding{true};
    std::atomic<int> phase{0};
    std::atomic<int> polls[3] = {}, answered[3] = {};
    const char *phaseNames[3] = {"many senders", "greedy senders", "garbage"};
    Sender saver(0x7F000002u);
    {
        // Wait until temperd answers at all.
        int tries = 0;
        while (saver.Replies(0) == 0 && tries++ < 100) {
            saver.Send(Request());
            std::this_thread::sleep_for(50ms);
        }
        saver.Replies(200);
    }
    std::thread saverThread([&] {
        while (flooding.load()) {
            const int now = phase.load();
            saver.Send(Request());
            ++polls[now];
            answered[now] += saver.Replies(1000) > 0;
            std::this_thread::sleep_for(100ms);
        }
    });

    const long rssStart = temperdbench::StatusKiB(temperd, "VmRSS:");
    std::printf("temperd rss at start: %ld KiB\n", rssStart);

    // 1. Many senders, one request each: 200000 addresses, three times the table's 65536.
    const auto floodStart = std::chrono::steady_clock::now();
    const std::string request = Request();
    constexpr std::uint32_t kManySenders = 200000;
    std::uint32_t sent = 0, manyAnswered = 0;
    long rssMany[4] = {};
    for (std::uint32_t i = 0; i < kManySenders; ++i) {
        Sender sender(SenderAddress(i));
        if (!sender.Ok())
            continue;
        sender.Send(request);
        ++sent;
        if (i % 8 == 0) // wait for the answer of one in eight; the rest are fire and forget
            manyAnswered += sender.Replies(20) > 0;
        if ((i + 1) % (kManySenders / 4) == 0)
            rssMany[(i + 1) / (kManySenders / 4) - 1] = temperdbench::StatusKiB(temperd, "VmRSS:");
    }
    const double manySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
    std::printf("many senders: %u addresses, one request each, in %.1f s; 1 in 8 waited for: %u of %u answered\n", sent,
                manySeconds, manyAnswered, (sent + 7) / 8);
    std::printf("temperd rss after 50k/100k/150k/200k senders: %ld / %ld / %ld / %ld KiB\n", rssMany[0], rssMany[1],
                rssMany[2], rssMany[3]);

    // 2. Greedy senders: 20 addresses, each sending 2000 requests as fast as it can for
    //    about one second. The limit allows a burst of Rate and then Rate a second.
    phase.store(1);
    std::vector<int> greedyReplies;
    for (std::uint32_t g = 0; g < 20; ++g) {
        Sender greedy(SenderAddress(kManySenders + g));
        const auto start = std::chrono::steady_clock::now();
        int replies = 0;
        for (int i = 0; i < 2000; ++i) {
            greedy.Send(request);
            if (i % 100 == 99) {
                replies += greedy.Replies(0);
                std::this_thread::sleep_for(50ms);
            }
        }
        replies += greedy.Replies(200);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        greedyReplies.push_back(replies);
        if (g == 0)
            std::printf("greedy sender: 2000 requests over %.2f s -> %d replies (rate %u/s, burst %u: at most %.0f)\n",
                        seconds, replies, kRate, kRate, kRate + kRate * seconds);
    }
    int most = 0;
    for (const int replies : greedyReplies)
        most = std::max(most, replies);
    std::printf("greedy senders: 20 addresses, most replies to one: %d\n", most);

    // 3. Garbage: 100000 datagrams that are no request (random sizes 1..1400, random bytes,
    //    and near-requests with a wrong check byte) from 1000 addresses; none may be answered.
    phase.store(2);
    std::mt19937 random(1);
    int garbageReplies = 0;
    for (std::uint32_t s = 0; s < 1000; ++s) {
        Sender bad(SenderAddress(kManySenders + 100 + s));
        for (int i = 0; i < 100; ++i) {
            std::string datagram;
            if (i % 2 == 0) {
                datagram.resize(1 + random() % 1400);
                for (char &c : datagram)
                    c = static_cast<char>(random());
            } else {
                datagram = request;
                datagram.back() = static_cast<char>(datagram.back() + 1 + random() % 255);
            }
            bad.Send(datagram);
        }
        garbageReplies += bad.Replies(s % 100 == 0 ? 100 : 0);
    }
    std::printf("garbage: 100000 bad datagrams from 1000 addresses -> %d replies\n", garbageReplies);

    flooding.store(false);
    saverThread.join();
    const long rssEnd = temperdbench::StatusKiB(temperd, "VmRSS:");
    const long rssPeak = temperdbench::StatusKiB(temperd, "VmHWM:");
    int allPolls = 0, allAnswered = 0;
    for (int i = 0; i < 3; ++i) {
        std::printf("saver polling during %s: %d of %d polls answered within 1 s\n", phaseNames[i], answered[i].load(),
                    polls[i].load());
        allPolls += polls[i].load();
        allAnswered += answered[i].load();
    }
    std::printf("temperd rss: start %ld KiB, end %ld KiB, peak %ld KiB (end/start %.2f)\n", rssStart, rssEnd, rssPeak,
                rssStart > 0 ? static_cast<double>(rssEnd) / rssStart : 0.0);

    ::kill(temperd, SIGTERM);
    int status = 0;
    ::waitpid(temperd, &status, 0);
    ::unlink(valueFile);
    const bool good = garbageReplies == 0 && most <= static_cast<int>(3 * kRate) && allAnswered * 10 >= allPolls * 9;
    std::printf("%s\n", good ? "flood: as expected" : "flood: NOT as expected");
    return good ? 0 : 1;
}
