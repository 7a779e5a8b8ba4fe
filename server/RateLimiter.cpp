#include "RateLimiter.h"

#include <algorithm>

namespace temperd {

RateLimiter::RateLimiter(unsigned perSecond, std::size_t maxSenders)
    : perSecond_(perSecond), maxSenders_(std::max<std::size_t>(maxSenders, 1))
{
}

void RateLimiter::Refill(Bucket &bucket, Clock::time_point now) const
{
    if (now <= bucket.refilledAt)
        return;
    const double elapsed = std::chrono::duration<double>(now - bucket.refilledAt).count();
    bucket.tokens = std::min(perSecond_, bucket.tokens + elapsed * perSecond_);
    bucket.refilledAt = now;
}

void RateLimiter::ForgetIdleSenders(Clock::time_point now)
{
    for (auto entry = buckets_.begin(); entry != buckets_.end();) {
        Refill(entry->second, now);
        entry = entry->second.tokens >= perSecond_ ? buckets_.erase(entry) : std::next(entry);
    }
}

bool RateLimiter::Allow(std::uint32_t senderAddress, Clock::time_point now)
{
    if (perSecond_ <= 0.0)
        return true;
    auto found = buckets_.find(senderAddress);
    if (found == buckets_.end()) {
        if (buckets_.size() >= maxSenders_) {
            ForgetIdleSenders(now);
            if (buckets_.size() >= maxSenders_)
                return false;
        }
        found = buckets_.emplace(senderAddress, Bucket{perSecond_, now}).first;
    }
    Bucket &bucket = found->second;
    Refill(bucket, now);
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

} // namespace temperd
