// The user's formats come from Windows; these tests hold the conversions to what Windows
// itself writes in each locale, as the Qt side's tests hold them to what Qt writes.
#include "TestLocales.h"
#include "UserLocale.h"
#include "WideText.h"
#include "mPublic.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace mPublic;

namespace {

const wchar_t *const kLocales[] = {L"ru-RU", L"en-US", L"de-DE", L"fr-FR", L"uk-UA", L"he-IL", L"ar-EG", L"fa-IR"};

std::string DateText(const wchar_t *locale, DWORD flags, const SYSTEMTIME &when)
{
    wchar_t buffer[128];
    const int length = GetDateFormatEx(locale, flags, &when, nullptr, buffer, 128, nullptr);
    return length > 1 ? Narrow(std::wstring_view(buffer, static_cast<std::size_t>(length - 1))) : std::string();
}

std::string TimeText(const wchar_t *locale, DWORD flags, const SYSTEMTIME &when)
{
    wchar_t buffer[128];
    const int length = GetTimeFormatEx(locale, flags, &when, nullptr, buffer, 128);
    return length > 1 ? Narrow(std::wstring_view(buffer, static_cast<std::size_t>(length - 1))) : std::string();
}

std::string NumberText(const wchar_t *locale, const wchar_t *value)
{
    wchar_t buffer[128];
    const int length = GetNumberFormatEx(locale, 0, value, nullptr, buffer, 128);
    return length > 1 ? Narrow(std::wstring_view(buffer, static_cast<std::size_t>(length - 1))) : std::string();
}

} // namespace

TEST(UserLocale, WindowsPicturesBecomeThePatternsTheConversionsRead)
{
    const struct {
        const wchar_t *windows;
        const char *pattern;
    } cases[] = {
        {L"dd.MM.yyyy", "dd.MM.yyyy"},
        {L"M/d/yyyy", "M/d/yyyy"},
        {L"d MMMM yyyy 'г.'", "d MMMM yyyy 'г.'"},
        {L"dddd, MMMM d, yyyy", "dddd, MMMM d, yyyy"},
        {L"d/M/y", "d/M/yy"},
        {L"yyyyy-MM-dd", "yyyy-MM-dd"},
        {L"gg yyyy", " yyyy"},
        {L"h:mm:ss tt", "h:mm:ss AP"},
        {L"tt hh:mm", "AP hh:mm"},
        {L"H:mm", "H:mm"},
        {L"HH' h 'mm", "HH' h 'mm"},
        {L"d 'de' MMMM", "d 'de' MMMM"},
        {L"dd''MM", "dd''''MM"},
        {L"'o''clock' H", "'o''clock' H"},
        // Letters Windows writes as they stand, which the patterns would take as fields.
        {L"H.mm Uhr z", "H.mm Uhr 'z'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(userlocale::Pattern(c.windows), c.pattern) << Narrow(c.windows);
}

// Whatever Windows writes for a locale (its short and long dates, its times, its
// numbers) reads back through the conversions with that locale's LocaleInfo. Negative
// numbers are left out, as Windows puts the sign where the locale says (after the number
// in Persian), and so are millions, whose digits Wine 8 groups wrongly ("1234,567.25"):
// the program writes its own number texts, which the round trip of the settings covers.
TEST(UserLocale, TextsWindowsWritesReadBack)
{
    const SYSTEMTIME dates[] = {
        {2012, 12, 5, 7, 9, 24, 0, 0},   {2026, 3, 0, 1, 0, 0, 0, 0},   {1999, 1, 0, 31, 12, 30, 15, 0},
        {2024, 2, 4, 29, 23, 59, 59, 0}, {2030, 9, 2, 17, 21, 5, 0, 0},
    };
    const struct {
        const wchar_t *text;
        double value;
    } numbers[] = {{L"0", 0.0}, {L"0.5", 0.5}, {L"34.6", 34.6}, {L"1234.5", 1234.5}, {L"98765.25", 98765.25}};
    for (const wchar_t *name : kLocales) {
        SCOPED_TRACE(Narrow(name));
        const LocaleInfo locale = userlocale::InfoOf(name);
        for (SYSTEMTIME when : dates) {
            // Windows fills the day of the week itself in no function used here.
            when.wDayOfWeek = static_cast<WORD>((CalendarDate{when.wYear, when.wMonth, when.wDay}.DayOfWeek()) % 7);
            const CalendarDate date{when.wYear, when.wMonth, when.wDay};
            for (const DWORD flags : {DWORD{DATE_SHORTDATE}, DWORD{DATE_LONGDATE}}) {
                const std::string text = DateText(name, flags, when);
                EXPECT_EQ(ToDate(text, locale), date) << text;
            }
            const ClockTime time{when.wHour, when.wMinute, when.wSecond};
            const std::string full = TimeText(name, 0, when);
            EXPECT_EQ(ToTime(full, locale), time) << full;
            const std::string shortTime = TimeText(name, TIME_NOSECONDS, when);
            EXPECT_EQ(ToTime(shortTime, locale), (ClockTime{when.wHour, when.wMinute})) << shortTime;
        }
        for (const auto &n : numbers) {
            const std::string text = NumberText(name, n.text);
            EXPECT_EQ(LocReal(text, locale), n.value) << text;
        }
    }
}

TEST(UserLocale, RussianFormatsAreTheUsersOwn)
{
    const LocaleInfo russian = userlocale::InfoOf(L"ru-RU");
    EXPECT_EQ(russian.DecimalPoint, ",");
    EXPECT_EQ(russian.ShortDateFormat, "dd.MM.yyyy");
    EXPECT_EQ(russian.MonthNames[11], "декабря");
    EXPECT_EQ(russian.DayNames[0], "понедельник");
    EXPECT_EQ(LocRealText(-0.5, russian), "-0,5");
    EXPECT_EQ(userlocale::InfoOf(L"en-US").DayNames[6], "Sunday");
}

// Registered to run with LANG set to the users' Russian and to English (corewin's
// CMakeLists), each with the decimal point the user sees there.
TEST(UserLocale, FollowsTheUsersRegion)
{
    const char *expected = std::getenv("NIVALIS_EXPECTED_DECIMAL_POINT");
    ASSERT_NE(expected, nullptr) << "run with NIVALIS_EXPECTED_DECIMAL_POINT and LANG set";
    const LocaleInfo user = UserLocaleInfo();
    EXPECT_EQ(user.DecimalPoint, expected);
    EXPECT_EQ(LocReal(LocRealText(-34.6, user), user), -34.6);
}
