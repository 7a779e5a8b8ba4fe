#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace temperd {

// Caps the replies sent to one sender address: a token bucket per IPv4 address, holding
// at most one second's worth of replies and refilled at the same rate. The clock is
// passed in by the caller so that tests can drive it.
//
// Senders are tracked in a table of bounded size, since anyone can forge source
// addresses: when it is full, senders idle long enough to have a full bucket again are
// forgotten, and if that frees nothing a new sender is refused rather than letting the
// table grow without end.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // perSecond == 0 turns the limit off.
    explicit RateLimiter(unsigned perSecond, std::size_t maxSenders = 65536);

    bool Allow(std::uint32_t senderAddress, Clock::time_point now);

    std::size_t TrackedSenders() const { return m_buckets.size(); }

private:
    struct Bucket {
        double tokens;
        Clock::time_point refilledAt;
    };

    void Refill(Bucket &bucket, Clock::time_point now) const;
    void ForgetIdleSenders(Clock::time_point now);

    double m_perSecond;
    std::size_t m_maxSenders;
    std::unordered_map<std::uint32_t, Bucket> m_buckets;
};

} // namespace temperd
