#include "TestLocales.h"
#include "mPublic.h"

#include <gtest/gtest.h>

using namespace mPublic;

TEST(Request, BytesOfBothProgramTags)
{
    EXPECT_EQ(RequestText(TagNivalis), std::string("txScr_A 1.06\xAD", 13));
    EXPECT_EQ(RequestText(TagNivalisX), std::string("txScr_X 1.06\xC4", 13));
}

TEST(Request, VersionAndChecksumPieces)
{
    EXPECT_EQ(VersionText(1, 6), "1.06");
    EXPECT_EQ(VersionText(12, 345), "12.345");
    EXPECT_EQ(static_cast<unsigned char>(ChecksumChar("Scr_A 1.06")), 685 % 256);
    EXPECT_EQ(ChecksumChar(""), 0);
    // The sum wraps at 256: four 0xFF bytes sum to 1020, which is 252 modulo 256.
    EXPECT_EQ(static_cast<unsigned char>(ChecksumChar(std::string(4, '\xFF'))), 252);
    EXPECT_EQ(RequestText(TagNivalis, 10, 6).size(), 14u);
}

TEST(Reply, OnlyDatagramsOfOneToThirtyBytesAreRead)
{
    EXPECT_FALSE(ShouldReadReply(0));
    EXPECT_TRUE(ShouldReadReply(1));
    EXPECT_TRUE(ShouldReadReply(30));
    EXPECT_FALSE(ShouldReadReply(31));
    EXPECT_FALSE(ShouldReadReply(-1));
}

TEST(Reply, AcceptsTheServersFormat)
{
    const ReplyResult r = ParseReply("07.12.2012 09:24:00 -34.6");
    ASSERT_TRUE(r.Complete());
    EXPECT_EQ(*r.Date, (CalendarDate{2012, 12, 7}));
    EXPECT_EQ(*r.Clock, (ClockTime{9, 24}));
    EXPECT_DOUBLE_EQ(*r.Temperature, -34.6);

    const struct {
        const char *datagram;
        ClockTime clock;
        double temperature;
    } accepted[] = {
        {"07.12.2012 09:24:00 -2.5\r", {9, 24}, -2.5}, {"07.12.2012 09:24:00 +1.5\r\n", {9, 24}, 1.5},
        {"07.12.2012 09:24:00 abc", {9, 24}, 0.0},     {"07.12.2012 09:24:00 ", {9, 24}, 0.0},
        {"07.12.2012 09:24 -34.6", {9, 24}, -34.6},    {"07.12.2012 23:59:59 12.25 C", {23, 59, 59}, 12.25},
    };
    for (const auto &a : accepted) {
        const ReplyResult ar = ParseReply(a.datagram);
        ASSERT_TRUE(ar.Complete()) << a.datagram;
        EXPECT_EQ(*ar.Clock, a.clock) << a.datagram;
        EXPECT_DOUBLE_EQ(*ar.Temperature, a.temperature) << a.datagram;
    }
}

TEST(Reply, RejectsBadSizesAndBlankPositionsWithoutConvertingAnything)
{
    const char *rejected[] = {
        "hello",                                   // 5 bytes
        "07.12.2012 09:24:0",                      // 18 bytes but the second blank is missing
        "07.12.2012 9:24 -34.6",                   // time of 4 characters: p2 is 16
        "7.12.2012 09:24:00 -34.6",                // date of 9 characters: p1 is 10
        "07.12.201209:24:00-34.6",                 // no blanks at all
        "07.12.2012 09:24:00 -34.6 and more text", // 31 and more bytes
    };
    for (const char *datagram : rejected) {
        const ReplyResult r = ParseReply(datagram);
        EXPECT_FALSE(r.Date) << datagram;
        EXPECT_FALSE(r.Clock) << datagram;
        EXPECT_FALSE(r.Temperature) << datagram;
    }
}

TEST(Reply, StopsAtTheFirstFieldThatDoesNotConvert)
{
    const ReplyResult badTime = ParseReply("07.12.2012 99:99:99 -34.6");
    EXPECT_EQ(badTime.Date, (CalendarDate{2012, 12, 7}));
    EXPECT_FALSE(badTime.Clock);
    EXPECT_FALSE(badTime.Temperature);
    EXPECT_FALSE(badTime.Complete());

    const ReplyResult badDate = ParseReply("32.13.2012 09:24:00 -34.6");
    EXPECT_FALSE(badDate.Date);
    EXPECT_FALSE(badDate.Clock);

    const ReplyResult hugeTemperature = ParseReply("07.12.2012 09:24:00 9e999");
    EXPECT_TRUE(hugeTemperature.Clock);
    EXPECT_FALSE(hugeTemperature.Temperature);

    // Bytes above 127 are no digits, whatever they would be in UTF-8 or Latin-1.
    const ReplyResult highBytes = ParseReply("07.12.2012 09:24:\xB2\xB3 -34.6");
    EXPECT_TRUE(highBytes.Date);
    EXPECT_FALSE(highBytes.Clock);
}

TEST(Reply, DateIsDayMonthYearAndTimeHasNoHalfDays)
{
    EXPECT_EQ(ReplyDate("12/07/2012"), std::nullopt);
    EXPECT_EQ(ReplyDate("7.12.2012"), (CalendarDate{2012, 12, 7}));
    EXPECT_EQ(ReplyTime("9:24 PM"), std::nullopt);
    EXPECT_EQ(ReplyTime("9:24"), (ClockTime{9, 24}));
}
