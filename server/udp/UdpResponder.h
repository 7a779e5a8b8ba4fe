#pragma once

#include "RateLimiter.h"
#include "ReadingStore.h"

#include <atomic>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>

namespace temperd {

// The UDP side: answers every valid request with the current reply, within the per-sender
// rate, and drops everything else without a word. Anything that is not exactly a valid
// request could be a probe or a reflection attempt, and silence is the safe answer.
class UdpResponder {
public:
    UdpResponder(const ReadingStore &store, unsigned ratePerSecond);
    ~UdpResponder();
    UdpResponder(const UdpResponder &) = delete;
    UdpResponder &operator=(const UdpResponder &) = delete;

    // Empty on success, else what went wrong. Port 0 picks a free port.
    std::string Bind(const std::string &address, std::uint16_t port);
    std::uint16_t LocalPort() const;

    // Answers requests until Stop is called from another thread; then returns empty. A
    // receive failure that cannot pass ends it early, with what went wrong.
    std::string Run();
    void Stop();

    // What was asked since the start. Malformed: datagrams that are no request.
    struct Counters {
        unsigned long long answered = 0;
        unsigned long long rateLimited = 0;
        unsigned long long malformed = 0;
    };
    Counters CurrentCounters() const;

private:
    // asked: the address the request was sent to, which the reply leaves from;
    // INADDR_ANY leaves the source to the kernel.
    void Answer(const char *request, std::size_t size, const sockaddr_in &sender, in_addr asked);
    ssize_t SendFrom(const char *data, std::size_t size, const sockaddr_in &to, in_addr from);
    static in_addr AskedAddress(msghdr &message);

    const ReadingStore &m_store;
    RateLimiter m_limiter;
    bool m_limited;
    std::atomic<bool> m_stopping{false};
    int m_fd = -1;
    // Written only by the answering thread; relaxed, as each is a figure of its own.
    std::atomic<unsigned long long> m_answered{0};
    std::atomic<unsigned long long> m_rateLimited{0};
    std::atomic<unsigned long long> m_malformed{0};
};

} // namespace temperd
