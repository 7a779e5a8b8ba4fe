/*
 * Tests the request datagram and the reply reader. A request is "tx", the tag's text, a version
 * text and one checksum byte. A reply is read only at 1 to 30 bytes, and only when its blanks sit
 * after a ten-character date and a five- or eight-character time. Its fields then convert in order
 * (date, time, temperature) and stop at the first that fails.
 */
#include "mPublic.h"

#include <gtest/gtest.h>

using namespace mPublic;

TEST(Request, BytesOfBothProgramTags)
{
    EXPECT_EQ(RequestBytes(TagNivalis), QByteArray("txScr_A 1.06\xAD", 13));
    EXPECT_EQ(RequestBytes(TagNivalisX), QByteArray("txScr_X 1.06\xC4", 13));
    EXPECT_EQ(RequestText(TagNivalis).size(), 13);
    EXPECT_EQ(RequestText(TagNivalis).at(12).unicode(), 0xAD);
}

TEST(Request, VersionAndChecksumPieces)
{
    EXPECT_EQ(VersionText(1, 6), QStringLiteral("1.06"));
    // The minor number is padded to two digits but never cut.
    EXPECT_EQ(VersionText(12, 345), QStringLiteral("12.345"));
    // 685 is the sum of the character codes of "Scr_A 1.06", 83 + 99 + ... + 54; the checksum
    // keeps it modulo 256.
    EXPECT_EQ(ChecksumChar(QStringLiteral("Scr_A 1.06")).unicode(), 685 % 256);
    EXPECT_EQ(ChecksumChar(QString()).unicode(), 0);
    // The sum wraps at 256: four 0xFF bytes sum to 1020, which is 252 modulo 256.
    EXPECT_EQ(ChecksumChar(QString(4, QChar(0xFF))).unicode(), 252);
    // Version "10.06" is one character longer than "1.06", so the request grows to 14 bytes.
    EXPECT_EQ(RequestBytes(TagNivalis, 10, 6).size(), 14);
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
    EXPECT_EQ(*r.Date, QDate(2012, 12, 7));
    EXPECT_EQ(*r.Clock, QTime(9, 24));
    EXPECT_DOUBLE_EQ(*r.Temperature, -34.6);

    // The temperature is a leading number: a trailing line end or unit is ignored, and text with
    // no number, even none at all, reads as 0.
    const struct { const char *datagram; QTime clock; double temperature; } accepted[] = {
        {"07.12.2012 09:24:00 -2.5\r", QTime(9, 24), -2.5},
        {"07.12.2012 09:24:00 +1.5\r\n", QTime(9, 24), 1.5},
        {"07.12.2012 09:24:00 abc", QTime(9, 24), 0.0},
        {"07.12.2012 09:24:00 ", QTime(9, 24), 0.0},
        {"07.12.2012 09:24 -34.6", QTime(9, 24), -34.6},
        {"07.12.2012 23:59:59 12.25 C", QTime(23, 59, 59), 12.25},
    };
    for (const auto &a : accepted) {
        const ReplyResult ar = ParseReply(QByteArray(a.datagram));
        ASSERT_TRUE(ar.Complete()) << a.datagram;
        EXPECT_EQ(*ar.Clock, a.clock) << a.datagram;
        EXPECT_DOUBLE_EQ(*ar.Temperature, a.temperature) << a.datagram;
    }
}

TEST(Reply, RejectsBadSizesAndBlankPositionsWithoutConvertingAnything)
{
    const char *rejected[] = {
        "hello",                           // 5 bytes
        "07.12.2012 09:24:0",              // 18 bytes but the second blank is missing
        "07.12.2012 9:24 -34.6",           // time of 4 characters: p2 is 16
        "7.12.2012 09:24:00 -34.6",        // date of 9 characters: p1 is 10
        "07.12.201209:24:00-34.6",         // no blanks at all
        "07.12.2012 09:24:00 -34.6 and more text", // 31 and more bytes
    };
    // For a bad size or blank position no field is converted, so even a valid date stays unset.
    for (const char *datagram : rejected) {
        const ReplyResult r = ParseReply(QByteArray(datagram));
        EXPECT_FALSE(r.Date) << datagram;
        EXPECT_FALSE(r.Clock) << datagram;
        EXPECT_FALSE(r.Temperature) << datagram;
    }
}

TEST(Reply, StopsAtTheFirstFieldThatDoesNotConvert)
{
    // The date converts before the bad time is met and is kept, while every field after the
    // failing one stays unset.
    const ReplyResult badTime = ParseReply("07.12.2012 99:99:99 -34.6");
    EXPECT_EQ(badTime.Date, QDate(2012, 12, 7));
    EXPECT_FALSE(badTime.Clock);
    EXPECT_FALSE(badTime.Temperature);
    EXPECT_FALSE(badTime.Complete());

    const ReplyResult badDate = ParseReply("32.13.2012 09:24:00 -34.6");
    EXPECT_FALSE(badDate.Date);
    EXPECT_FALSE(badDate.Clock);

    const ReplyResult hugeTemperature = ParseReply("07.12.2012 09:24:00 9e999");
    EXPECT_TRUE(hugeTemperature.Clock);
    EXPECT_FALSE(hugeTemperature.Temperature);
}

TEST(Reply, DateIsDayMonthYearWhateverTheUsersLocale)
{
    const QLocale saved;
    // The default locale is restored right after the one parse, so the US setting cannot reach
    // later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const ReplyResult r = ParseReply("07.12.2012 09:24:00 -34.6");
    QLocale::setDefault(saved);
    EXPECT_EQ(r.Date, QDate(2012, 12, 7));
    // The reply readers take only day.month.year and the 24-hour form, unlike the locale
    // conversions.
    EXPECT_EQ(ReplyDate(QStringLiteral("12/07/2012")), std::nullopt);
    EXPECT_EQ(ReplyTime(QStringLiteral("9:24 PM")), std::nullopt);
}
