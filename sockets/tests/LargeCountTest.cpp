// More than 2 GiB held by one connection: a test of its own, run once on the platform's
// loop only, for it moves 2 GiB and holds them in memory.
#include "DriverSupport.h"
#include "StreamFixtures.h"

#include <algorithm>
#include <limits>
#include <vector>

using namespace drivertest;

namespace {

// The counts of the stock control's API are 32-bit: with more than 2 GiB held they stay at
// the largest count instead of wrapping to a negative one.
TEST_F(RawPeerFixture, CountsPastTwoGibibytesStayAtTheLargest)
{
#ifndef __OPTIMIZE__
    GTEST_SKIP() << "unoptimised, growing the storage to 2 GiB byte by byte takes minutes";
#endif
    ConnectToRawPeer();
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    client.SetReceiveBufferLimit(kLargest);
    const int64_t total = int64_t{kLargest} + (int64_t{1} << 20);
    std::vector<char> block(4 << 20, 'c');
    // No clock: a loaded machine may move the bytes slowly, and that is no fault. The loop
    // ends when everything has gone through, or after a long run of rounds in which
    // neither end moved a byte, which is a stall and fails below.
    constexpr int kStalledRoundsAllowed = 3000;
    int stalledRounds = 0;
    int64_t sent = 0;
    int32_t received = 0;
    while ((sent < total || received < kLargest) && stalledRounds < kStalledRoundsAllowed) {
        long long n = 0;
        if (sent < total) {
            const size_t piece =
                static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), total - sent));
            n = peer.Send(block.data(), piece, true);
            if (n > 0)
                sent += n;
        }
        modSocketDriver::EventLoop().ProcessEvents(n > 0 ? 0 : 10);
        const int32_t now = client.BytesReceived();
        stalledRounds = (n > 0 || now != received) ? 0 : stalledRounds + 1;
        received = now;
    }
    ASSERT_EQ(sent, total);
    ASSERT_EQ(received, kLargest);
    ASSERT_FALSE(clientEvents.arrivals.empty());
    for (const int32_t count : clientEvents.arrivals)
        ASSERT_GE(count, 0);
    EXPECT_EQ(clientEvents.arrivals.back(), kLargest);
    EXPECT_TRUE(clientEvents.errors.empty());
}

} // namespace
