// More than 2 GiB held by one connection: a test of its own, run once on the platform's
// loop only, for it moves 2 GiB and holds them in memory.
#include "DriverSupport.h"
#include "StreamFixtures.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

using namespace drivertest;
using testsupport::PumpUntil;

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
    int64_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sent < total && std::chrono::steady_clock::now() < end) {
        const size_t piece = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), total - sent));
        const long long n = peer.Send(block.data(), piece, true);
        if (n > 0)
            sent += n;
        modSocketDriver::EventLoop().ProcessEvents(n > 0 ? 0 : 10);
    }
    ASSERT_EQ(sent, total);
    ASSERT_TRUE(PumpUntil([&] { return client.BytesReceived() == kLargest; }, 20000)) << client.BytesReceived();
    ASSERT_FALSE(clientEvents.arrivals.empty());
    for (const int32_t count : clientEvents.arrivals)
        ASSERT_GE(count, 0);
    EXPECT_EQ(clientEvents.arrivals.back(), kLargest);
    EXPECT_TRUE(clientEvents.errors.empty());
}

} // namespace
