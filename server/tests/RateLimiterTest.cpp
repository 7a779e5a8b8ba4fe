/*
 * Checks the per-sender limiter using made-up time points, so no test waits on a clock. Each
 * sender gets a burst as large as the rate, then earns more calls as time passes, and a bounded
 * table of senders decides what a new sender meets.
 */
#include "udp/RateLimiter.h"

#include <gtest/gtest.h>

using namespace temperd;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kAlice = 0x7f000001;
constexpr std::uint32_t kBob = 0x7f000002;
constexpr std::uint32_t kCarol = 0x7f000003;

// Makes every try at the same instant, so the count is the burst the sender has left at that time.
int Allowed(RateLimiter &limiter, std::uint32_t sender, RateLimiter::Clock::time_point at, int tries)
{
    int allowed = 0;
    for (int i = 0; i < tries; ++i)
        allowed += limiter.Allow(sender, at) ? 1 : 0;
    return allowed;
}

} // namespace

TEST(RateLimiter, CapsEachSenderSeparately)
{
    RateLimiter limiter(3);
    const RateLimiter::Clock::time_point t0{};
    EXPECT_EQ(Allowed(limiter, kAlice, t0, 10), 3);
    EXPECT_EQ(Allowed(limiter, kBob, t0, 10), 3);
    EXPECT_EQ(Allowed(limiter, kAlice, t0 + 100ms, 10), 0);
    EXPECT_EQ(Allowed(limiter, kAlice, t0 + 340ms, 10), 1); // a third of a second buys one
}

TEST(RateLimiter, IdleTimeDoesNotBuyABurst)
{
    RateLimiter limiter(3);
    const RateLimiter::Clock::time_point t0{};
    EXPECT_EQ(Allowed(limiter, kAlice, t0, 3), 3);
    // An hour idle refills only to the burst of 3, not to what an hour at 3 per second would buy.
    EXPECT_EQ(Allowed(limiter, kAlice, t0 + 1h, 10), 3);
}

TEST(RateLimiter, SteadyPollingAtTheRateIsNeverRefused)
{
    RateLimiter limiter(20);
    RateLimiter::Clock::time_point now{};
    // At 20 per second, one call every 50 ms is exactly the rate.
    for (int i = 0; i < 200; ++i, now += 50ms)
        EXPECT_TRUE(limiter.Allow(kAlice, now)) << i;
}

TEST(RateLimiter, ZeroMeansNoLimit)
{
    RateLimiter limiter(0);
    EXPECT_EQ(Allowed(limiter, kAlice, {}, 1000), 1000);
    EXPECT_EQ(limiter.TrackedSenders(), 0u);
}

TEST(RateLimiter, FullTableForgetsIdleSendersOrRefusesNewOnes)
{
    RateLimiter limiter(2, 2);
    const RateLimiter::Clock::time_point t0{};
    ASSERT_TRUE(limiter.Allow(kAlice, t0));
    ASSERT_TRUE(limiter.Allow(kBob, t0));
    EXPECT_FALSE(limiter.Allow(kCarol, t0 + 100ms)) << "both known senders are still active";
    EXPECT_TRUE(limiter.Allow(kCarol, t0 + 2s)) << "idle senders make room";
    EXPECT_LE(limiter.TrackedSenders(), 2u);
}
