#include "TestLocales.h"
#include "mPublic.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <string_view>

using namespace mPublic;

TEST(FormatTemperature, FormatTableWithSignAndRoundingEdges)
{
    const struct {
        double value;
        int code;
        const char *expected;
    } cases[] = {
        {-34.6, 0, "-34.6"},
        {2.25, 0, "+2.3"},
        {-34.6, 1, "-34.6°"},
        {2.25, 2, "+2.3 °"},
        {-34.6, 3, "-34.6°C"},
        {2.25, 4, "+2.3 °C"},
        {-34.6, 5, "-35"},
        {2.25, 6, "+2°"},
        {-34.6, 7, "-35 °"},
        {2.25, 8, "+2°C"},
        {-34.6, 9, "-35 °C"},
        // Zero is positive; the sign is chosen before rounding.
        {0.0, 0, "+0.0"},
        {0.0, 5, "+0"},
        {-0.3, 5, "-0"},
        {-0.04, 0, "-0.0"},
        // Halves away from zero on the 15-digit decimal form.
        {2.5, 5, "+3"},
        {-2.5, 5, "-3"},
        {0.05, 0, "+0.1"},
        {-0.05, 0, "-0.1"},
        {1.45, 0, "+1.5"},
        {9.95, 0, "+10.0"},
        {99.5, 5, "+100"},
        {0.449, 5, "+0"},
        {1234567.25, 0, "+1234567.3"},
        {1e20, 5, "+100000000000000000000"},
        // Codes outside 0..9: no suffix, one decimal below, whole degrees above.
        {12.34, -1, "+12.3"},
        {12.34, 10, "+12"},
        {12.34, -7, "+12.3"},
        {std::numeric_limits<double>::infinity(), 3, "inf°C"},
        {-std::numeric_limits<double>::infinity(), 0, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), 5, "nan"},
    };
    for (const auto &c_ : cases)
        EXPECT_EQ(FormatTemperature(c_.value, static_cast<std::int16_t>(c_.code)), c_.expected)
            << c_.value << " code " << c_.code;
}

// The suite runs these tests a second time under ru_RU.UTF-8, where the table above must
// still show points; this makes sure that run really has the comma locale in force.
TEST(FormatTemperature, UserLocaleRunHasTheCommaLocaleInForce)
{
    const char *all = std::getenv("LC_ALL");
    if (all == nullptr || !std::string_view(all).starts_with("ru_RU"))
        GTEST_SKIP() << "not the run in the users' locale";
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

TEST(CommaToPoint, ReplacesOnlyTheFirstComma)
{
    EXPECT_EQ(CommaToPoint("+1,5"), "+1.5");
    EXPECT_EQ(CommaToPoint("1,2,3"), "1.2,3");
    EXPECT_EQ(CommaToPoint("+1.5"), "+1.5");
}

TEST(FormatAge, CountsMinuteBoundariesAsHoursAndMinutes)
{
    const DateTime base(CalendarDate{2012, 12, 7}, ClockTime{10, 0, 0});
    const struct {
        std::int64_t minutes;
        const char *expected;
    } cases[] = {
        {17, "0:17"}, {125, "2:05"}, {1500, "25:00"}, {-5, "-0:05"}, {0, "0:00"}, {60, "1:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatAge(base, base.AddSeconds(c.minutes * 60)), c.expected) << c.minutes;
    // Boundaries, not elapsed time: one second across a minute edge is one minute.
    EXPECT_EQ(FormatAge(DateTime(CalendarDate{2012, 12, 7}, ClockTime{10, 0, 59}), base.AddSeconds(60)), "0:01");
    EXPECT_EQ(FormatAge(base, base.AddSeconds(59)), "0:00");
    // Across midnight and years.
    EXPECT_EQ(FormatAge(DateTime(CalendarDate{2012, 12, 31}, ClockTime{23, 59}),
                        DateTime(CalendarDate{2013, 1, 1}, ClockTime{0, 1})),
              "0:02");
}

TEST(Boundaries, SecondsAndMinutesAreCountedOnTheWallClock)
{
    const DateTime a(CalendarDate{2012, 12, 7}, ClockTime{10, 0, 59, 900});
    const DateTime b(CalendarDate{2012, 12, 7}, ClockTime{10, 1, 0, 100});
    EXPECT_EQ(SecondBoundaries(a, b), 1);
    EXPECT_EQ(SecondBoundaries(b, a), -1);
    EXPECT_EQ(MinuteBoundaries(a, b), 1);
    EXPECT_EQ(SecondBoundaries(a, a.AddMilliseconds(99)), 0);
    EXPECT_EQ(SecondBoundaries(DateTime(CalendarDate{2012, 12, 7}, ClockTime{9, 24}),
                               DateTime(CalendarDate{2012, 12, 7}, ClockTime{9, 41})),
              1020);
    EXPECT_EQ(SecondBoundaries(a, a.AddSeconds(2 * 86400)), 2 * 86400);
    // Never polled is long ago, so the first tick polls.
    EXPECT_GT(SecondBoundaries(DateTime(), b), 3600LL * 24 * 365 * 100);
    // Before the start of the scale too, where the serial's fraction counts forward.
    const DateTime early(CalendarDate{1899, 12, 29}, ClockTime{23, 59, 59});
    EXPECT_EQ(SecondBoundaries(early, DateTime()), 1);
    EXPECT_EQ(MinuteBoundaries(early, DateTime()), 1);
}
