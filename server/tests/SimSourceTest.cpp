#include "sources/SimSource.h"
#include "TimeZoneGuard.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace temperd;

namespace {

constexpr std::time_t kJan15Midnight = 1705276800; // 2024-01-15 00:00:00 UTC
constexpr std::time_t kHour = 3600;
constexpr std::time_t kDay = 24 * kHour;

} // namespace

TEST(SimSource, ReadingIsStampedNowAndFollowsTheClock)
{
    const TimeZoneGuard zone("UTC0");
    SimSource source;
    const SourceResult result = source.Read(kJan15Midnight + 15 * kHour);
    ASSERT_TRUE(result.reading);
    EXPECT_EQ(result.reading->measuredAt, kJan15Midnight + 15 * kHour);
    EXPECT_DOUBLE_EQ(result.reading->celsius, SimSource::CelsiusAt(kJan15Midnight + 15 * kHour));
}

TEST(SimSource, ADayLooksLikeOutdoorWeather)
{
    const TimeZoneGuard zone("UTC0");
    double coldest = 1e9, warmest = -1e9, largestStep = 0;
    double previous = SimSource::CelsiusAt(kJan15Midnight);
    for (std::time_t t = kJan15Midnight; t < kJan15Midnight + 365 * kDay; t += 600) {
        const double c = SimSource::CelsiusAt(t);
        coldest = std::min(coldest, c);
        warmest = std::max(warmest, c);
        largestStep = std::max(largestStep, std::abs(c - previous));
        previous = c;
    }
    EXPECT_GT(coldest, -20.0);
    EXPECT_LT(warmest, 35.0);
    EXPECT_LT(largestStep, 0.5) << "a ten-minute step must be smooth";
    // Afternoon warmer than before dawn, July warmer than January.
    EXPECT_GT(SimSource::CelsiusAt(kJan15Midnight + 15 * kHour), SimSource::CelsiusAt(kJan15Midnight + 3 * kHour) + 5);
    EXPECT_GT(SimSource::CelsiusAt(kJan15Midnight + 186 * kDay), SimSource::CelsiusAt(kJan15Midnight) + 15);
}

TEST(SimSource, DayFollowsTheLocalZone)
{
    // 15:00 in Moscow is 12:00 UTC: the warm hour moves with the zone.
    double inMoscow = 0, inUtc = 0;
    {
        const TimeZoneGuard zone("MSK-3");
        inMoscow = SimSource::CelsiusAt(kJan15Midnight + 12 * kHour);
    }
    {
        const TimeZoneGuard zone("UTC0");
        inUtc = SimSource::CelsiusAt(kJan15Midnight + 12 * kHour);
    }
    EXPECT_GT(inMoscow, inUtc + 1.0);
}
