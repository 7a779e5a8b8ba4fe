// temperd's status page against its answers to savers, the real program on loopback, in
// one run:
//  - the savers' reply rate while a client reloads the page 10 times a second, against the
//    rate with the page left alone, in alternating phases (the machine's load drifts, so
//    only phases side by side compare);
//  - resident memory of a temperd holding 30 days of history (a reading every 10 s, seeded
//    into its database) against one holding none, both after drawing the day and the month;
//  - how long /history?hours=720 takes to draw those 30 days, against the day's page.
// Not a Google Benchmark; run it inside the loopback-only namespace:
//   bench/run.sh bench_temperd_page   (or scripts/netns-run build-bench/bench/bench_temperd_page)

#include "TemperdBenchSupport.h"
#include "ReadingProtocol.h"
#include "mPublic.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using temperdbench::Loopback;
using temperdbench::StatusKiB;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kDays = 30;
constexpr int kStepSeconds = 10;

// nivalis's poll, byte for byte.
std::string Request()
{
    return readingprotocol::RequestText(readingprotocol::kTagNivalis, mPublic::kVersionMajor, mPublic::kVersionMinor);
}

// One GET on a connection of its own, read to its end as a reload reads it; the status
// code, or 0 when none came.
int Get(std::uint16_t port, const std::string &path, std::size_t *bytes = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = Loopback(port);
    int status = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) {
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Language: ru\r\nConnection: close\r\n\r\n";
        std::string answer;
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[16384];
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, static_cast<std::size_t>(got));
        }
        if (answer.starts_with("HTTP/1.1 "))
            status = std::atoi(answer.c_str() + 9);
        if (bytes != nullptr)
            *bytes = answer.size();
    }
    ::close(fd);
    return status;
}

// A day-long swing with some noise, as an outdoor probe gives.
double Celsius(std::time_t t)
{
    return -4 + 6 * std::sin(static_cast<double>(t % 86400) / 86400 * 2 * M_PI - 1.6) + 0.1 * ((t / 10) % 7 - 3);
}

bool Seed(const std::filesystem::path &folder, std::time_t now)
{
    std::filesystem::create_directories(folder);
    sqlite3 *db = nullptr;
    if (sqlite3_open((folder / "history.sqlite3").c_str(), &db) != SQLITE_OK)
        return false;
    bool ok = sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE reading (at INTEGER PRIMARY KEY, celsius REAL NOT NULL);"
                           "BEGIN",
                           nullptr, nullptr, nullptr)
              == SQLITE_OK;
    sqlite3_stmt *insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO reading VALUES (?, ?)", -1, &insert, nullptr) == SQLITE_OK;
    for (std::time_t t = now - kDays * 86400L; ok && t < now; t += kStepSeconds) {
        sqlite3_bind_int64(insert, 1, t);
        sqlite3_bind_double(insert, 2, Celsius(t));
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// temperd as the daemon runs it, with its page on.
struct Temperd {
    pid_t pid = 0;
    std::uint16_t udpPort = 0;
    std::uint16_t httpPort = 0;

    bool Start(const std::string &valueFile, const std::filesystem::path &state, std::uint16_t udp, std::uint16_t http)
    {
        udpPort = udp;
        httpPort = http;
        const std::string source = "value:" + valueFile;
        const std::string udpText = std::to_string(udp);
        const std::string httpText = "127.0.0.1:" + std::to_string(http);
        const std::string stateText = state.string();
        const char *argv[] = {TEMPERD_BINARY,   "--listen",     "127.0.0.1",       "--port", udpText.c_str(),
                              "--source",       source.c_str(), "--rate",          "0",      "--http",
                              httpText.c_str(), "--state-dir",  stateText.c_str(), nullptr};
        if (::posix_spawn(&pid, TEMPERD_BINARY, nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
            return false;
        for (int i = 0; i < 200; ++i) {
            if (Get(http, "/api/v1/reading") == 200)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    void Stop() const
    {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds to draw a page, the median of draws after a first (cold) one.
double DrawMs(std::uint16_t port, const std::string &path, int times, std::size_t &bytes)
{
    Get(port, path, &bytes);
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const auto start = Clock::now();
        if (Get(port, path, &bytes) != 200)
            return -1;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Median(ms);
}

// Saver-like round trips, one at a time, for a span: replies a second, and the requests
// whose reply did not come within a second.
struct Rate {
    double perSecond = 0;
    long missing = 0;
};
Rate RoundTrips(std::uint16_t port, std::chrono::milliseconds span)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = Loopback(port);
    ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    const std::string request = Request();
    char reply[64];
    Rate rate;
    long answered = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < span) {
        ::send(fd, request.data(), request.size(), 0);
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, 1000) == 1 && ::recv(fd, reply, sizeof reply, 0) > 0)
            ++answered;
        else
            ++rate.missing;
    }
    rate.perSecond = static_cast<double>(answered) / std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return rate;
}

} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    char folderTemplate[] = "/tmp/temperd-page-bench-XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr)
        return 1;
    const std::filesystem::path folder = folderTemplate;
    const std::string valueFile = (folder / "value").string();
    std::ofstream(valueFile) << "-12.3\n";
    const std::time_t now = std::time(nullptr);
    const auto seedStart = Clock::now();
    if (!Seed(folder / "month", now)) {
        std::printf("cannot seed the history\n");
        return 1;
    }
    std::printf("seeded %d days at a reading every %d s (%ld readings) in %.1f s\n", kDays, kStepSeconds,
                kDays * 86400L / kStepSeconds, std::chrono::duration<double>(Clock::now() - seedStart).count());

    Temperd empty, month;
    if (!empty.Start(valueFile, folder / "empty", 25011, 18111)
        || !month.Start(valueFile, folder / "month", 25012, 18112)) {
        std::printf("temperd did not start\n");
        return 1;
    }

    // 1. The month and the day, drawn.
    std::size_t monthBytes = 0, dayBytes = 0, emptyBytes = 0;
    const double monthMs = DrawMs(month.httpPort, "/history?hours=720", 10, monthBytes);
    const double dayMs = DrawMs(month.httpPort, "/", 10, dayBytes);
    const double emptyMonthMs = DrawMs(empty.httpPort, "/history?hours=720", 10, emptyBytes);
    std::printf("/history?hours=720 over 30 days: %.1f ms (%zu bytes); the day's page / over the same history: %.1f ms "
                "(%zu bytes), ratio %.2f; /history?hours=720 with no history: %.1f ms\n",
                monthMs, monthBytes, dayMs, dayBytes, dayMs > 0 ? monthMs / dayMs : 0.0, emptyMonthMs);

    // 2. Memory, once both have drawn the day and the month.
    const long rssEmpty = StatusKiB(empty.pid, "VmRSS:"), rssMonth = StatusKiB(month.pid, "VmRSS:");
    const long peakEmpty = StatusKiB(empty.pid, "VmHWM:"), peakMonth = StatusKiB(month.pid, "VmHWM:");
    std::printf("resident memory: with 30 days %ld KiB (peak %ld), with none %ld KiB (peak %ld): %+.1f MiB (peak "
                "%+.1f MiB), ratio %.2f\n",
                rssMonth, peakMonth, rssEmpty, peakEmpty, (rssMonth - rssEmpty) / 1024.0,
                (peakMonth - peakEmpty) / 1024.0, rssEmpty > 0 ? static_cast<double>(rssMonth) / rssEmpty : 0.0);

    // 3. The savers' reply rate, the page reloaded 10 times a second in every other phase.
    constexpr int kPhases = 12;
    constexpr auto kPhase = 2s;
    std::vector<double> without, with;
    long missing = 0, reloads = 0, failedReloads = 0;
    for (int phase = 0; phase < kPhases; ++phase) {
        const bool reloading = phase % 2 == 1;
        std::atomic<bool> done{false};
        std::thread browser;
        if (reloading)
            browser = std::thread([&] {
                for (auto next = Clock::now(); !done.load(); next += 100ms) {
                    ++reloads;
                    failedReloads += Get(month.httpPort, "/") == 200 ? 0 : 1;
                    std::this_thread::sleep_until(next + 100ms);
                }
            });
        const Rate rate = RoundTrips(month.udpPort, kPhase);
        done.store(true);
        if (browser.joinable())
            browser.join();
        (reloading ? with : without).push_back(rate.perSecond);
        missing += rate.missing;
    }
    const double rateWith = Median(with), rateWithout = Median(without);
    std::printf("saver replies a second (one at a time), median of %d phases of %lld s each: page reloaded 10/s %.0f, "
                "page idle %.0f, ratio %.3f; %ld replies missing; %ld reloads, %ld failed\n",
                kPhases / 2, static_cast<long long>(kPhase.count()), rateWith, rateWithout,
                rateWithout > 0 ? rateWith / rateWithout : 0.0, missing, reloads, failedReloads);
    for (std::size_t i = 0; i < with.size(); ++i)
        std::printf("  phase pair %zu: idle %.0f, reloaded %.0f (%.3f)\n", i + 1, without[i], with[i],
                    with[i] / without[i]);

    empty.Stop();
    month.Stop();
    std::filesystem::remove_all(folder);
    const bool good = monthMs >= 0 && monthMs < 1000 && rssMonth - rssEmpty <= 10 * 1024 && missing == 0
                      && failedReloads == 0 && rateWith >= 0.95 * rateWithout;
    std::printf("%s\n", good ? "page: as expected" : "page: NOT as expected");
    return good ? 0 : 1;
}
