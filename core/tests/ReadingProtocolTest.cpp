#include "ReadingProtocol.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

using namespace readingprotocol;

TEST(Request, BytesOfBothProgramTags)
{
    EXPECT_EQ(RequestText(kTagNivalis, 1, 6), std::string("txScr_A 1.06\xAD", 13));
    EXPECT_EQ(RequestText(kTagNivalisX, 1, 6), std::string("txScr_X 1.06\xC4", 13));
}

TEST(Request, VersionAndChecksumPieces)
{
    EXPECT_EQ(VersionText(1, 6), "1.06");
    EXPECT_EQ(VersionText(12, 345), "12.345");
    EXPECT_EQ(static_cast<unsigned char>(ChecksumChar("Scr_A 1.06")), 685 % 256);
    EXPECT_EQ(ChecksumChar(""), 0);
    // The sum wraps at 256: four 0xFF bytes sum to 1020, which is 252 modulo 256.
    EXPECT_EQ(static_cast<unsigned char>(ChecksumChar(std::string(4, '\xFF'))), 252);
    EXPECT_EQ(RequestText(kTagNivalis, 10, 6).size(), 14u);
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
    EXPECT_EQ(*r.date, (CalendarDate{2012, 12, 7}));
    EXPECT_EQ(*r.clock, (ClockTime{9, 24}));
    EXPECT_DOUBLE_EQ(*r.temperature, -34.6);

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
        EXPECT_EQ(*ar.clock, a.clock) << a.datagram;
        EXPECT_DOUBLE_EQ(*ar.temperature, a.temperature) << a.datagram;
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
        EXPECT_FALSE(r.date) << datagram;
        EXPECT_FALSE(r.clock) << datagram;
        EXPECT_FALSE(r.temperature) << datagram;
    }
}

TEST(Reply, StopsAtTheFirstFieldThatDoesNotConvert)
{
    const ReplyResult badTime = ParseReply("07.12.2012 99:99:99 -34.6");
    EXPECT_EQ(badTime.date, (CalendarDate{2012, 12, 7}));
    EXPECT_FALSE(badTime.clock);
    EXPECT_FALSE(badTime.temperature);
    EXPECT_FALSE(badTime.Complete());

    const ReplyResult badDate = ParseReply("32.13.2012 09:24:00 -34.6");
    EXPECT_FALSE(badDate.date);
    EXPECT_FALSE(badDate.clock);

    const ReplyResult hugeTemperature = ParseReply("07.12.2012 09:24:00 9e999");
    EXPECT_TRUE(hugeTemperature.clock);
    EXPECT_FALSE(hugeTemperature.temperature);

    // Bytes above 127 are no digits, whatever they would be in UTF-8 or Latin-1.
    const ReplyResult highBytes = ParseReply("07.12.2012 09:24:\xB2\xB3 -34.6");
    EXPECT_TRUE(highBytes.date);
    EXPECT_FALSE(highBytes.clock);
}

TEST(Reply, FieldsAreReadInTheFixedFormatWhateverTheLocale)
{
    const struct {
        const char *field;
        std::optional<CalendarDate> date;
    } dates[] = {
        {"07.12.2012", CalendarDate{2012, 12, 7}},
        {"7.12.2012", CalendarDate{2012, 12, 7}},
        {"29.02.2012", CalendarDate{2012, 2, 29}},
        {"29.02.2013", std::nullopt}, // no such day
        {"07.13.2012", std::nullopt},
        {"12/07/2012", std::nullopt},
        {"2012-12-07", std::nullopt},
        {"07.12.12", std::nullopt}, // the year has four digits
        {"07.12.20120", std::nullopt},
        {"07.12.2012.", std::nullopt},
        {" 07.12.2012", std::nullopt},
        {"+7.12.2012", std::nullopt},
        {"007.12.2012", std::nullopt},
        {"07 Dec 2012", std::nullopt},  // a locale's month name is no part of the format
        {"Ù Ù§.12.2012", std::nullopt}, // Arabic-Indic digits are no digits here
        {"", std::nullopt},
    };
    for (const auto &d : dates)
        EXPECT_EQ(ReplyDate(d.field), d.date) << d.field;

    const struct {
        const char *field;
        std::optional<ClockTime> time;
    } times[] = {
        {"9:24", ClockTime{9, 24}},   {"09:24:00", ClockTime{9, 24}}, {"23:59:59", ClockTime{23, 59, 59}},
        {"0:00", ClockTime{0, 0}},    {"9:24 PM", std::nullopt}, // the 24-hour clock has no half days
        {"24:00", std::nullopt},      {"09:60", std::nullopt},        {"09:24:60", std::nullopt},
        {"9:4", std::nullopt},        {"09:24:5", std::nullopt},      {"009:24", std::nullopt},
        {"09:24:00.5", std::nullopt}, {"09.24.00", std::nullopt},     {"-9:24", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &t : times)
        EXPECT_EQ(ReplyTime(t.field), t.time) << t.field;
}

TEST(Reply, WhatTheServerWritesReadsBack)
{
    const struct {
        CalendarDate date;
        ClockTime time;
        double celsius;
        const char *text;
        double readBack;
    } replies[] = {
        {{2012, 12, 7}, {9, 24, 0}, -34.6, "07.12.2012 09:24:00 -34.6", -34.6},
        {{2013, 1, 1}, {0, 0, 5}, -0.04, "01.01.2013 00:00:05 0.0", 0.0},
        {{999, 1, 1}, {0, 0, 0}, 1.0, "", 0},     // a year of three digits
        {{2012, 12, 7}, {9, 24, 0}, 1e12, "", 0}, // longer than 30 bytes
        {{2012, 12, 7}, {9, 24, 0}, std::numeric_limits<double>::infinity(), "", 0},
    };
    for (const auto &r : replies) {
        const std::string text = FormatReply(r.date, r.time, r.celsius);
        EXPECT_EQ(text, r.text) << r.celsius;
        if (text.empty())
            continue;
        const ReplyResult back = ParseReply(text);
        ASSERT_TRUE(back.Complete()) << text;
        EXPECT_EQ(*back.date, r.date);
        EXPECT_EQ(*back.clock, r.time);
        EXPECT_DOUBLE_EQ(*back.temperature, r.readBack);
    }
}
