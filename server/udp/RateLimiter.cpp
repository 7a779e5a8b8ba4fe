/*
 * Decides for each sender address whether one more reply may go out, using a token bucket per
 * address in a hash table. Allow creates, refills and spends the buckets, and only a full table
 * makes it sweep out senders whose buckets have refilled.
 */
#include "RateLimiter.h"

#include <algorithm>

namespace temperd {

RateLimiter::RateLimiter(unsigned perSecond, std::size_t maxSenders)
    : m_perSecond(perSecond), m_maxSenders(std::max<std::size_t>(maxSenders, 1))
{
}

void RateLimiter::Refill(Bucket &bucket, Clock::time_point now) const
{
    if (now <= bucket.refilledAt)
        return;
    const double elapsed = std::chrono::duration<double>(now - bucket.refilledAt).count();
    // At rate 10 with 2 tokens left, 0.25 s later gives 2 + 0.25 * 10 = 4.5 tokens, never more
    // than 10.
    bucket.tokens = std::min(m_perSecond, bucket.tokens + elapsed * m_perSecond);
    bucket.refilledAt = now;
}

void RateLimiter::ForgetIdleSenders(Clock::time_point now)
{
    for (auto entry = m_buckets.begin(); entry != m_buckets.end();) {
        Refill(entry->second, now);
        // A full bucket is the same as the fresh one a new sender gets, so erasing it changes no
        // later answer.
        entry = entry->second.tokens >= m_perSecond ? m_buckets.erase(entry) : std::next(entry);
    }
}

bool RateLimiter::Allow(std::uint32_t senderAddress, Clock::time_point now)
{
    if (m_perSecond <= 0.0)
        return true;
    auto found = m_buckets.find(senderAddress);
    if (found == m_buckets.end()) {
        if (m_buckets.size() >= m_maxSenders) {
            ForgetIdleSenders(now);
            if (m_buckets.size() >= m_maxSenders)
                return false;
        }
        found = m_buckets.emplace(senderAddress, Bucket{m_perSecond, now}).first;
    }
    Bucket &bucket = found->second;
    Refill(bucket, now);
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

} // namespace temperd
