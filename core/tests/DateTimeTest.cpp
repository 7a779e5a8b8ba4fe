#include "DateTime.h"
#include "TestLocales.h"

#include <gtest/gtest.h>

// The serial day count of the saver's dates: whole days since 30 December 1899 and the
// time of day as the fraction, which before that day still counts forward.
TEST(DateTime, SerialDaysMatchTheCalendar)
{
    const struct {
        CalendarDate date;
        ClockTime time;
        double serial;
    } cases[] = {
        {{1899, 12, 30}, {0, 0}, 0.0},    {{1899, 12, 31}, {0, 0}, 1.0},       {{1900, 1, 1}, {0, 0}, 2.0},
        {{1900, 3, 1}, {0, 0}, 61.0},     {{2012, 12, 7}, {0, 0}, 41250.0},    {{2012, 12, 7}, {18, 0}, 41250.75},
        {{1899, 12, 29}, {6, 0}, -1.25},  {{1899, 12, 29}, {0, 0}, -1.0},      {{1800, 1, 1}, {12, 0}, -36522.5},
        {{2000, 2, 29}, {0, 0}, 36585.0}, {{9999, 12, 31}, {0, 0}, 2958465.0},
    };
    for (const auto &c : cases) {
        const DateTime t(c.date, c.time);
        EXPECT_DOUBLE_EQ(t.Serial(), c.serial) << c.date;
        EXPECT_EQ(DateTime(c.serial).Date(), c.date) << c.serial;
        EXPECT_EQ(DateTime(c.serial).Time(), c.time) << c.serial;
    }
    // Never set is the start of the scale.
    EXPECT_EQ(DateTime().Date(), (CalendarDate{1899, 12, 30}));
}

TEST(DateTime, FieldsSurviveTheDoubleToTheMillisecond)
{
    for (const CalendarDate date : {CalendarDate{2026, 3, 1}, CalendarDate{1850, 6, 15}, CalendarDate{2099, 12, 31}})
        for (const ClockTime time : {ClockTime{0, 0, 0, 1}, ClockTime{12, 34, 56, 789}, ClockTime{23, 59, 59, 999}}) {
            const DateTime t(date, time);
            EXPECT_EQ(t.Date(), date) << date << ' ' << time;
            EXPECT_EQ(t.Time(), time) << date << ' ' << time;
        }
}

TEST(DateTime, AddingTimeCrossesDaysMonthsAndTheStartOfTheScale)
{
    const DateTime newYear(CalendarDate{2012, 12, 31}, ClockTime{23, 59, 30});
    EXPECT_EQ(newYear.AddSeconds(45).Date(), (CalendarDate{2013, 1, 1}));
    EXPECT_EQ(newYear.AddSeconds(45).Time(), (ClockTime{0, 0, 15}));
    EXPECT_EQ(newYear.AddSeconds(-86400).Date(), (CalendarDate{2012, 12, 30}));
    const DateTime start(CalendarDate{1899, 12, 30}, ClockTime{0, 0, 10});
    EXPECT_EQ(start.AddSeconds(-20).Date(), (CalendarDate{1899, 12, 29}));
    EXPECT_EQ(start.AddSeconds(-20).Time(), (ClockTime{23, 59, 50}));
    EXPECT_EQ(start.AddSeconds(-20).AddSeconds(20), start);
    EXPECT_EQ(DateTime(CalendarDate{2026, 3, 1}, ClockTime{12, 0}).AddMilliseconds(1500).Time(),
              (ClockTime{12, 0, 1, 500}));
}

TEST(CalendarDate, ValidityAndWeekdays)
{
    EXPECT_TRUE(CalendarDate::IsValid(2000, 2, 29));
    EXPECT_FALSE(CalendarDate::IsValid(1900, 2, 29));
    EXPECT_FALSE(CalendarDate::IsValid(2012, 4, 31));
    EXPECT_FALSE(CalendarDate::IsValid(2012, 13, 1));
    EXPECT_FALSE(CalendarDate::IsValid(2012, 0, 1));
    EXPECT_EQ((CalendarDate{2012, 12, 7}).DayOfWeek(), 5); // a Friday
    EXPECT_EQ((CalendarDate{1899, 12, 30}).DayOfWeek(), 6);
    EXPECT_EQ((CalendarDate{1899, 12, 24}).DayOfWeek(), 7);
    EXPECT_FALSE(ClockTime::Make(24, 0));
    EXPECT_FALSE(ClockTime::Make(9, 60));
    EXPECT_TRUE(ClockTime::Make(23, 59, 59, 999));
}
