/*
 * Tests the helpers that turn stored or received text into numbers, dates, times and booleans, and
 * the helpers that write those texts back. Leading conversions read only the number at the start
 * of a text. Locale conversions demand that the whole text be a number in the given locale. Both
 * kinds round halves to even and refuse what does not fit.
 */
#include "mPublic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mPublic;

namespace {

const QLocale C = QLocale::c();
const QLocale Russian(QLocale::Russian, QLocale::Russia);
const QLocale US(QLocale::English, QLocale::UnitedStates);

} // namespace

TEST(LeadingNumber, ReadsTheNumberAtTheStartOfTheText)
{
    // Leading blanks and tabs are skipped, and the number ends at the first character that cannot
    // extend it. So "13,5" stops at 13, a sign parted from its digits gives 0, and an exponent
    // without digits is dropped, so "2e+" reads as 2.
    const struct { const char *text; double expected; } cases[] = {
        {"", 0.0}, {"abc", 0.0}, {"  45", 45.0}, {"\t-2.5\r", -2.5}, {"+7", 7.0},
        {"13,5", 13.0}, {"12.5°C", 12.5}, {".5", 0.5}, {"5.", 5.0}, {"-", 0.0},
        {"1e3", 1000.0}, {"1E-2x", 0.01}, {"2e", 2.0}, {"2e+", 2.0}, {"3 4", 3.0},
        {"1e-999", 0.0}, {"- 5", 0.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
    // An exponent past the double range gives infinity here, while "1e-999" above underflows to 0.
    EXPECT_TRUE(std::isinf(LeadingNumber(QStringLiteral("1e999"))));
}

TEST(LeadConversions, RoundHalvesToEvenAndRefuseWhatDoesNotFit)
{
    // Rounding comes before the range check: "-32768.4" rounds to -32768 and fits, while "32768"
    // is one past the 16-bit maximum.
    EXPECT_EQ(LeadInt16(QStringLiteral("2.5")), std::int16_t{2});
    EXPECT_EQ(LeadInt16(QStringLiteral("3.5")), std::int16_t{4});
    EXPECT_EQ(LeadInt16(QStringLiteral("-2.5")), std::int16_t{-2});
    EXPECT_EQ(LeadInt16(QStringLiteral("32767")), std::int16_t{32767});
    EXPECT_EQ(LeadInt16(QStringLiteral("32768")), std::nullopt);
    EXPECT_EQ(LeadInt16(QStringLiteral("-32768.4")), std::int16_t{-32768});
    EXPECT_EQ(LeadInt32(QStringLiteral("2147483648")), std::nullopt);
    EXPECT_EQ(LeadInt32(QStringLiteral("-2147483648")), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(LeadInt32(QStringLiteral("1e999")), std::nullopt);
    // LeadReal refuses an infinite result but gives 0 for text with no number at all.
    EXPECT_EQ(LeadReal(QStringLiteral("1e999")), std::nullopt);
    EXPECT_EQ(LeadReal(QStringLiteral("x")), 0.0);
}

TEST(LocaleConversions, TheWholeTextMustBeANumberInTheLocale)
{
    EXPECT_EQ(LocReal(QStringLiteral("-0,5"), Russian), -0.5);
    EXPECT_EQ(LocReal(QStringLiteral("-0.5"), C), -0.5);
    // In the Russian locale the point is no decimal separator, so "-0.5" fails as a whole instead
    // of stopping at the point.
    EXPECT_EQ(LocReal(QStringLiteral("-0.5"), Russian), std::nullopt);
    EXPECT_EQ(LocReal(QStringLiteral("12abc"), C), std::nullopt);
    EXPECT_EQ(LocReal(QString(), C), std::nullopt);
    EXPECT_EQ(LocReal(QStringLiteral("inf"), C), std::nullopt);
    EXPECT_EQ(LocInt32(QStringLiteral("65280"), Russian), 65280);
    // Locale integers round halves to even as well: "2,5" gives 2 and "3.5" gives 4.
    EXPECT_EQ(LocInt32(QStringLiteral("2,5"), Russian), 2);
    EXPECT_EQ(LocInt32(QStringLiteral("3.5"), US), 4);
    EXPECT_EQ(LocInt32(QStringLiteral("99999999999"), C), std::nullopt);
    EXPECT_EQ(LocInt16(QStringLiteral("-32769"), C), std::nullopt);
    EXPECT_EQ(LocInt16(QStringLiteral("1x"), C), std::nullopt);
}

TEST(BoolConversion, AcceptsWordsInAnyCaseAndNumbers)
{
    // Words match in any case; other texts are read as numbers in the locale, so -1 and 1 are true
    // while 0 and "0,0" are false.
    const struct { const char *text; std::optional<bool> expected; } cases[] = {
        {"True", true}, {"TRUE", true}, {"false", false}, {"1", true}, {"0", false},
        {"-1", true}, {"0,0", false}, {"yes", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToBool(QString::fromUtf8(c.text), Russian), c.expected) << c.text;
}

TEST(DateConversion, ReadsDayMonthYearBeforeTheLocaleOrder)
{
    // A US locale would read 07.12.2012 as July 12 if it were asked first.
    for (const QLocale &locale : {C, Russian, US}) {
        EXPECT_EQ(ToDate(QStringLiteral("07.12.2012"), locale), QDate(2012, 12, 7));
        EXPECT_EQ(ToDate(QStringLiteral("7.12.2012"), locale), QDate(2012, 12, 7));
    }
    EXPECT_EQ(ToDate(QStringLiteral("12/7/2012"), US), QDate(2012, 12, 7));
    // Old texts written in a locale's two-digit short date do not land in 1912.
    EXPECT_EQ(ToDate(QStringLiteral("12/7/12"), US), QDate(2012, 12, 7));
    // A dotted two-digit year is no four-digit day.month.year, so it too takes the
    // locale's way and its century window, not year 12.
    EXPECT_EQ(ToDate(QStringLiteral("07.12.12"), QLocale(QLocale::German, QLocale::Germany)), QDate(2012, 12, 7));
    // A day that does not exist in its month is refused, not carried into the next month.
    EXPECT_EQ(ToDate(QStringLiteral("31.02.2012"), Russian), std::nullopt);
    EXPECT_EQ(ToDate(QStringLiteral("someday"), Russian), std::nullopt);
}

TEST(TimeConversion, ReadsHoursMinutesAndOptionalSeconds)
{
    EXPECT_EQ(ToTime(QStringLiteral("09:24:00"), Russian), QTime(9, 24));
    EXPECT_EQ(ToTime(QStringLiteral("9:24"), US), QTime(9, 24));
    EXPECT_EQ(ToTime(QStringLiteral("23:59:59"), C), QTime(23, 59, 59));
    EXPECT_EQ(ToTime(QStringLiteral("9:24 PM"), US), QTime(21, 24));
    EXPECT_EQ(ToTime(QStringLiteral("25:00"), C), std::nullopt);
    EXPECT_EQ(ToTime(QStringLiteral("noon"), C), std::nullopt);
}

TEST(WritingSide, TextsReadBackThroughTheirConversion)
{
    EXPECT_EQ(LocRealText(-0.5, Russian), QStringLiteral("-0,5"));
    EXPECT_EQ(LocRealText(-34.6, C), QStringLiteral("-34.6"));
    // 0.1 + 0.2 lies slightly above 0.3 in binary, yet the text is "0.3". The text keeps fewer
    // digits than an exact round trip needs, hence the 1e-14 relative tolerance below.
    EXPECT_EQ(LocRealText(0.1 + 0.2, C), QStringLiteral("0.3"));
    EXPECT_EQ(LocRealText(-0.0, C), QStringLiteral("0"));
    EXPECT_EQ(LocRealText(12345678.5, US), QStringLiteral("12345678.5"));
    for (const double v : {-36.1, 1.0 / 3.0, 1e20, 1e-7, 123456789012.25})
        for (const QLocale &locale : {C, Russian, US}) {
            const auto back = LocReal(LocRealText(v, locale), locale);
            ASSERT_TRUE(back.has_value()) << v;
            EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14) << LocRealText(v, locale).toStdString();
        }
    EXPECT_EQ(DateText(QDate(2012, 12, 7)), QStringLiteral("07.12.2012"));
    // Clock texts drop the seconds and write the hour without a leading zero, but the minutes
    // always with two digits.
    EXPECT_EQ(ClockText(QTime(9, 24, 59)), QStringLiteral("9:24"));
    EXPECT_EQ(ClockText(QTime(23, 5)), QStringLiteral("23:05"));
    EXPECT_EQ(BoolText(true), QStringLiteral("True"));
    EXPECT_EQ(FontSizeText(13.5, Russian), QStringLiteral("13,5"));
    EXPECT_EQ(FontSizeText(120.0, C), QStringLiteral("120"));
    // Font sizes keep at most four decimals and drop trailing zeros: 9.123456 becomes 9.1235.
    EXPECT_EQ(FontSizeText(9.123456, C), QStringLiteral("9.1235"));
}

TEST(AgeCheckPeriod, DecodesPositionsOneToSix)
{
    const std::int32_t expected[] = {3000, 5000, 10000, 15000, 30000, 60000};
    for (int position = 1; position <= 6; ++position)
        EXPECT_EQ(AgeCheckPeriodMs(position), expected[position - 1]);
    // Only positions 1 to 6 decode; 0 and 7 give no period.
    EXPECT_EQ(AgeCheckPeriodMs(0), std::nullopt);
    EXPECT_EQ(AgeCheckPeriodMs(7), std::nullopt);
}
