/*
 * Converts between calendar dates, clock times and the saver's serial DateTime, a double counting
 * days from 30 December 1899 with the time of day as its fraction. Dates go through a day count
 * from 1 January 1970 and are then shifted by that count's value for the serial's start day. Split
 * is the one way back from the double: it yields whole days and a rounded millisecond of the day,
 * and Date, Time and AddMilliseconds all build on it. The fraction counts forward from midnight
 * even when the days are negative.
 */
#include "DateTime.h"

#include <cmath>

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days from 1 January 1970 of a civil date, and back (Howard Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Moves January and February to the end of the previous year so that the leap day falls last
    // and day-of-year arithmetic can start in March; the era division rounds toward minus infinity
    // for negative years.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, writing the date through the three reference parameters.
void CivilFromDays(std::int64_t z, std::int64_t &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// 30 December 1899 counted from 1 January 1970.
const std::int64_t kSerialEpoch = DaysFromCivil(1899, 12, 30);

} // namespace

bool CalendarDate::IsValid(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kMonthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2000 is a leap year and 1900 is not, so 29 February 1900 is refused.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kMonthLengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<CalendarDate> CalendarDate::Make(int year, int month, int day)
{
    if (!IsValid(year, month, day))
        return std::nullopt;
    return CalendarDate{year, month, day};
}

std::int64_t CalendarDate::DayNumber() const
{
    // The difference from kSerialEpoch (-25569) turns the 1970-based count into the serial's: 1
    // January 1970 gives 25569.
    return DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) - kSerialEpoch;
}

CalendarDate CalendarDate::FromDayNumber(std::int64_t days)
{
    std::int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(days + kSerialEpoch, y, m, d);
    return CalendarDate{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

int CalendarDate::DayOfWeek() const
{
    // 30 December 1899 was a Saturday.
    const std::int64_t fromMonday = (DayNumber() + 5) % 7;
    // With Monday as 0, day 0 is Saturday: (0 + 5) % 7 = 5, giving 6. A negative remainder is
    // raised by 7, so day -1 gives 4, which becomes 5 for Friday.
    return static_cast<int>(fromMonday < 0 ? fromMonday + 7 : fromMonday) + 1;
}

std::optional<ClockTime> ClockTime::Make(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0
        || millisecond > 999)
        return std::nullopt;
    return ClockTime{hour, minute, second, millisecond};
}

std::int64_t ClockTime::MillisecondOfDay() const
{
    return ((std::int64_t{Hour} * 60 + Minute) * 60 + Second) * 1000 + Millisecond;
}

DateTime::DateTime(const CalendarDate &date, const ClockTime &time)
{
    const double days = static_cast<double>(date.DayNumber());
    const double fraction = static_cast<double>(time.MillisecondOfDay()) / kMsPerDay;
    // Before the start the whole days and the fraction share the minus sign, so 29 December 1899
    // 06:00 becomes -1 - 0.25 = -1.25.
    m_serial = days < 0 ? days - fraction : days + fraction;
}

void DateTime::Split(std::int64_t &days, std::int64_t &millisecond) const
{
    if (!std::isfinite(m_serial)) {
        days = 0;
        millisecond = 0;
        return;
    }
    // Truncation keeps the sign on the days, and fabs reads the fraction forward on either side:
    // -1.25 splits into -1 and 21,600,000 ms.
    const double whole = std::trunc(m_serial);
    days = static_cast<std::int64_t>(whole);
    millisecond = std::llround(std::fabs(m_serial - whole) * kMsPerDay);
    if (millisecond >= kMsPerDay) {
        // Rounded up to the next midnight, which lies a day later on either side of 0.
        millisecond -= kMsPerDay;
        ++days;
    }
}

CalendarDate DateTime::Date() const
{
    std::int64_t days = 0;
    std::int64_t ms = 0;
    Split(days, ms);
    return CalendarDate::FromDayNumber(days);
}

ClockTime DateTime::Time() const
{
    std::int64_t days = 0;
    std::int64_t ms = 0;
    Split(days, ms);
    // Split keeps the millisecond below one day, so the hour stays within 0..23.
    return ClockTime{static_cast<int>(ms / 3'600'000), static_cast<int>(ms / 60'000 % 60),
                     static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
}

DateTime DateTime::AddMilliseconds(std::int64_t milliseconds) const
{
    std::int64_t days = 0;
    std::int64_t ms = 0;
    Split(days, ms);
    // The days and the millisecond are laid on one linear millisecond scale, and the result is
    // floor-divided back into days and milliseconds. For example, day 0 at 00:00 minus 1 ms gives
    // total -1, which becomes day -1 at 86,399,999 ms (23:59:59.999), that is, serial -1.99999…
    std::int64_t total = days * kMsPerDay + ms + milliseconds;
    std::int64_t newDays = total / kMsPerDay;
    std::int64_t newMs = total % kMsPerDay;
    if (newMs < 0) {
        newMs += kMsPerDay;
        --newDays;
    }
    return DateTime(CalendarDate::FromDayNumber(newDays),
                    ClockTime{static_cast<int>(newMs / 3'600'000), static_cast<int>(newMs / 60'000 % 60),
                              static_cast<int>(newMs / 1000 % 60), static_cast<int>(newMs % 1000)});
}
