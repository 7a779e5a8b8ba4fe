#include "TestLocales.h"
#include "mPublic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mPublic;

namespace {

const LocaleInfo kC = testlocales::C();
const LocaleInfo kRussian = testlocales::Russian();
const LocaleInfo kUS = testlocales::US();
const LocaleInfo kGerman = testlocales::German();

constexpr CalendarDate kDec7{2012, 12, 7};

} // namespace

TEST(LeadingNumber, ReadsTheNumberAtTheStartOfTheText)
{
    const struct {
        const char *text;
        double expected;
    } cases[] = {
        {"", 0.0},        {"abc", 0.0}, {"  45", 45.0}, {"\t-2.5\r", -2.5}, {"+7", 7.0},     {"13,5", 13.0},
        {"12.5°C", 12.5}, {".5", 0.5},  {"5.", 5.0},    {"-", 0.0},         {"1e3", 1000.0}, {"1E-2x", 0.01},
        {"2e", 2.0},      {"2e+", 2.0}, {"3 4", 3.0},   {"1e-999", 0.0},    {"- 5", 0.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.expected) << c.text;
    EXPECT_TRUE(std::isinf(LeadingNumber("1e999")));
}

TEST(LeadConversions, RoundHalvesToEvenAndRefuseWhatDoesNotFit)
{
    EXPECT_EQ(LeadInt16("2.5"), std::int16_t{2});
    EXPECT_EQ(LeadInt16("3.5"), std::int16_t{4});
    EXPECT_EQ(LeadInt16("-2.5"), std::int16_t{-2});
    EXPECT_EQ(LeadInt16("32767"), std::int16_t{32767});
    EXPECT_EQ(LeadInt16("32768"), std::nullopt);
    EXPECT_EQ(LeadInt16("-32768.4"), std::int16_t{-32768});
    EXPECT_EQ(LeadInt32("2147483648"), std::nullopt);
    EXPECT_EQ(LeadInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(LeadInt32("1e999"), std::nullopt);
    EXPECT_EQ(LeadReal("1e999"), std::nullopt);
    EXPECT_EQ(LeadReal("x"), 0.0);
}

TEST(LocaleConversions, TheWholeTextMustBeANumberInTheLocale)
{
    EXPECT_EQ(LocReal("-0,5", kRussian), -0.5);
    EXPECT_EQ(LocReal("-0.5", kC), -0.5);
    EXPECT_EQ(LocReal("-0.5", kRussian), std::nullopt);
    EXPECT_EQ(LocReal("12abc", kC), std::nullopt);
    EXPECT_EQ(LocReal("", kC), std::nullopt);
    EXPECT_EQ(LocReal("inf", kC), std::nullopt);
    EXPECT_EQ(LocReal("nan", kC), std::nullopt);
    EXPECT_EQ(LocReal("0x10", kC), std::nullopt);
    EXPECT_EQ(LocInt32("65280", kRussian), 65280);
    EXPECT_EQ(LocInt32("2,5", kRussian), 2);
    EXPECT_EQ(LocInt32("3.5", kUS), 4);
    EXPECT_EQ(LocInt32("99999999999", kC), std::nullopt);
    EXPECT_EQ(LocInt16("-32769", kC), std::nullopt);
    EXPECT_EQ(LocInt16("1x", kC), std::nullopt);
}

// What a user may type by hand: digit groups of three in the whole part, in the locale's
// own separator (Russian also takes a plain space for its no-break one), and the
// exponent in either letter case.
TEST(LocaleConversions, DigitGroupsOfThreeAreReadInTheLocalesSeparator)
{
    const struct {
        const char *text;
        const LocaleInfo *locale;
        std::optional<double> expected;
    } cases[] = {
        {"1,234.5", &kC, 1234.5},
        {"1,234,567", &kC, 1234567.0},
        {"-12,345", &kUS, -12345.0},
        {"1\u00A0234,5", &kRussian, 1234.5},
        {"1 234,5", &kRussian, 1234.5},
        {"1.234,5", &kGerman, 1234.5},
        {",5", &kRussian, 0.5},
        {"5,", &kGerman, 5.0},
        {" 5 ", &kC, 5.0},
        {"+5", &kC, 5.0},
        {"1E3", &kC, 1000.0},
        {"1,23,456", &kC, std::nullopt},
        {"12,34.5", &kC, std::nullopt},
        {"1,2345", &kC, std::nullopt},
        {"5,", &kC, std::nullopt},
        {",5", &kC, std::nullopt},
        {"1,234.5", &kRussian, std::nullopt},
        {"1 234,5", &kGerman, std::nullopt},
        {"1.2,5", &kGerman, std::nullopt},
        {"--5", &kC, std::nullopt},
        {"1,234e,1", &kC, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocReal(c.text, *c.locale), c.expected) << c.text;
}

TEST(BoolConversion, AcceptsWordsInAnyCaseAndNumbers)
{
    const struct {
        const char *text;
        std::optional<bool> expected;
    } cases[] = {
        {"True", true}, {"TRUE", true}, {" false ", false}, {"1", true},           {"0", false},
        {"-1", true},   {"0,0", false}, {"0.0", false},     {"yes", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToBool(c.text, kRussian), c.expected) << c.text;
}

TEST(DateConversion, ReadsDayMonthYearBeforeTheLocaleOrder)
{
    // A US locale would read 07.12.2012 as July 12 if it were asked first.
    for (const LocaleInfo *locale : {&kC, &kRussian, &kUS}) {
        EXPECT_EQ(ToDate("07.12.2012", *locale), kDec7);
        EXPECT_EQ(ToDate(" 7.12.2012 ", *locale), kDec7);
    }
    EXPECT_EQ(ToDate("12/7/2012", kUS), kDec7);
    // Old texts written in a locale's two-digit short date do not land in 1912.
    EXPECT_EQ(ToDate("12/7/12", kUS), kDec7);
    // A dotted two-digit year is no four-digit day.month.year, so it too takes the
    // locale's way and its century window, not year 12.
    EXPECT_EQ(ToDate("07.12.12", kGerman), kDec7);
    EXPECT_EQ(ToDate("07.12.29", kGerman), (CalendarDate{2029, 12, 7}));
    EXPECT_EQ(ToDate("07.12.30", kGerman), (CalendarDate{1930, 12, 7}));
    EXPECT_EQ(ToDate("31.02.2012", kRussian), std::nullopt);
    EXPECT_EQ(ToDate("29.02.2012", kRussian), (CalendarDate{2012, 2, 29}));
    EXPECT_EQ(ToDate("someday", kRussian), std::nullopt);
}

// The locales' long forms, with month and day names in any letter case. A day name that
// is not the date's own makes no date.
TEST(DateConversion, LongFormsWithNames)
{
    const struct {
        const char *text;
        const LocaleInfo *locale;
        std::optional<CalendarDate> expected;
    } cases[] = {
        {"Friday, 7 December 2012", &kC, kDec7},
        {"friday, 7 december 2012", &kC, kDec7},
        {"7 Dec 2012", &kC, kDec7},
        {"Friday, December 7, 2012", &kUS, kDec7},
        {"пятница, 7 декабря 2012 г.", &kRussian, kDec7},
        {"Пятница, 7 ДЕКАБРЯ 2012 г.", &kRussian, kDec7},
        {"Freitag, 7. Dezember 2012", &kGerman, kDec7},
        {"Monday, 7 December 2012", &kC, std::nullopt},
        {"пятница, 7 декабрь 2012 г.", &kRussian, std::nullopt},
        {"7 December 2012", &kC, std::nullopt},
        {"Friday,  7 December 2012", &kC, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToDate(c.text, *c.locale), c.expected) << c.text;
}

TEST(DateConversion, FieldSizesFollowTheFormat)
{
    const struct {
        const char *text;
        const char *format;
        std::optional<CalendarDate> expected;
    } cases[] = {
        {"07.12.2012", "dd.MM.yyyy", kDec7},
        {"7.12.2012", "dd.MM.yyyy", std::nullopt},
        {"07.1.2012", "d.M.yyyy", (CalendarDate{2012, 1, 7})},
        {"007.12.2012", "d.M.yyyy", std::nullopt},
        {"7.12.212", "d.M.yyyy", std::nullopt},
        {"7.12.02012", "d.M.yyyy", std::nullopt},
        {"7.12.-2012", "d.M.yyyy", std::nullopt},
        {"12/07/12", "M/d/yy", (CalendarDate{1912, 12, 7})},
        {"12/7/2012", "M/d/yy", std::nullopt},
        {"7 .12.2012", "d.M.yyyy", std::nullopt},
        {"2012'12'07", "yyyy''MM''dd", kDec7},
        {"7 г. 12 2012", "d 'г.' M yyyy", kDec7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateFromFormat(c.text, c.format, kC), c.expected) << c.text << " in " << c.format;
}

TEST(TimeConversion, ReadsHoursMinutesAndOptionalSeconds)
{
    const struct {
        const char *text;
        const LocaleInfo *locale;
        std::optional<ClockTime> expected;
    } cases[] = {
        {"09:24:00", &kRussian, ClockTime{9, 24}},
        {"9:24", &kUS, ClockTime{9, 24}},
        {"23:59:59", &kC, ClockTime{23, 59, 59}},
        {"9:24 PM", &kUS, ClockTime{21, 24}},
        {"9:24 pm", &kUS, ClockTime{21, 24}},
        {"12:00 AM", &kUS, ClockTime{0, 0}},
        {"12:00 PM", &kUS, ClockTime{12, 0}},
        {"0:30 AM", &kUS, ClockTime{0, 30}},
        {"13:00 PM", &kUS, std::nullopt},
        {"9:24PM", &kUS, std::nullopt},
        {"25:00", &kC, std::nullopt},
        {"24:00", &kC, std::nullopt},
        {"9:4", &kC, std::nullopt},
        {"9:24:5", &kC, std::nullopt},
        {"009:24", &kC, std::nullopt},
        {"noon", &kC, std::nullopt},
        // A time zone is never read: the stored times are the wall clock's.
        {"09:24:00 UTC", &kRussian, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToTime(c.text, *c.locale), c.expected) << c.text;
}

TEST(WritingSide, TextsReadBackThroughTheirConversion)
{
    EXPECT_EQ(LocRealText(-0.5, kRussian), "-0,5");
    EXPECT_EQ(LocRealText(-34.6, kC), "-34.6");
    EXPECT_EQ(LocRealText(0.1 + 0.2, kC), "0.3");
    EXPECT_EQ(LocRealText(-0.0, kC), "0");
    EXPECT_EQ(LocRealText(12345678.5, kUS), "12345678.5");
    for (const double v : {-36.1, 1.0 / 3.0, 1e20, 1e-7, 123456789012.25})
        for (const auto &[name, locale] : testlocales::RoundTripLocales()) {
            const auto back = LocReal(LocRealText(v, locale), locale);
            ASSERT_TRUE(back.has_value()) << v << " in " << name;
            EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14) << LocRealText(v, locale) << " in " << name;
        }
    EXPECT_EQ(DateText(kDec7), "07.12.2012");
    EXPECT_EQ(DateText(CalendarDate{987, 1, 2}), "02.01.0987");
    EXPECT_EQ(ClockText(ClockTime{9, 24, 59}), "9:24");
    EXPECT_EQ(ClockText(ClockTime{23, 5}), "23:05");
    EXPECT_EQ(BoolText(true), "True");
    EXPECT_EQ(IntegerText(-2147483648LL), "-2147483648");
    EXPECT_EQ(FontSizeText(13.5, kRussian), "13,5");
    EXPECT_EQ(FontSizeText(120.0, kC), "120");
    EXPECT_EQ(FontSizeText(9.123456, kC), "9.1235");
    EXPECT_EQ(FontSizeText(13.5, testlocales::Arabic()), "13\u066B5");
}

// Numbers in the locale's own digits, signs and separators, as a user of it may type
// them, read like the ASCII ones the program writes.
TEST(WritingSide, NativeDigitsAndMarkedSignsRead)
{
    EXPECT_EQ(LocReal("\u061C-\u0661\u0662\u066B\u0665", testlocales::Arabic()), -12.5);
    EXPECT_EQ(LocReal("\u0661\u066C\u0662\u0663\u0664", testlocales::Arabic()), 1234.0);
    EXPECT_EQ(LocReal("\u200E\u2212\u06F1\u06F2\u066B\u06F5", testlocales::Persian()), -12.5);
    EXPECT_EQ(LocReal("\u06F1\u00D7\u06F1\u06F0^\u06F3", testlocales::Persian()), 1000.0);
    EXPECT_EQ(LocReal("\u200E-7.25", testlocales::Hebrew()), -7.25);
    EXPECT_EQ(LocReal("1\u0627\u06333", testlocales::Arabic()), 1000.0);
}

TEST(AgeCheckPeriod, DecodesPositionsOneToSix)
{
    const std::int32_t expected[] = {3000, 5000, 10000, 15000, 30000, 60000};
    for (int position = 1; position <= 6; ++position)
        EXPECT_EQ(AgeCheckPeriodMs(position), expected[position - 1]);
    EXPECT_EQ(AgeCheckPeriodMs(0), std::nullopt);
    EXPECT_EQ(AgeCheckPeriodMs(7), std::nullopt);
}
