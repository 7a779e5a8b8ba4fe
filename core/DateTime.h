#pragma once

#include <cstdint>
#include <optional>

// A day of the proleptic Gregorian calendar.
struct CalendarDate {
    int Year = 1899;
    int Month = 12;
    int Day = 30;

    static bool IsValid(int year, int month, int day);
    // Nothing when the fields name no day (31 February).
    static std::optional<CalendarDate> Make(int year, int month, int day);
    // Days since 30 December 1899, negative before it.
    std::int64_t DayNumber() const;
    static CalendarDate FromDayNumber(std::int64_t days);
    // 1 for Monday .. 7 for Sunday.
    int DayOfWeek() const;

    friend bool operator==(const CalendarDate &, const CalendarDate &) = default;
};

// A time of day.
struct ClockTime {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;

    static std::optional<ClockTime> Make(int hour, int minute, int second = 0, int millisecond = 0);
    std::int64_t MillisecondOfDay() const;

    friend bool operator==(const ClockTime &, const ClockTime &) = default;
};

// A calendar date and time of day on the local wall clock, kept the way the saver's
// dates always were: days since 30 December 1899 00:00 as a double, the time of day as
// its fraction. Before that day the whole days count down while the fraction still
// counts forward (-1.25 is 29 December 1899, 06:00). The default, 0, is that very
// start of the scale: a time never set is long ago.
class DateTime {
public:
    DateTime() = default;
    explicit DateTime(double serial) : m_serial(serial) {}
    DateTime(const CalendarDate &date, const ClockTime &time);

    double Serial() const { return m_serial; }
    // The fields, to the nearest millisecond.
    CalendarDate Date() const;
    ClockTime Time() const;

    DateTime AddMilliseconds(std::int64_t milliseconds) const;
    DateTime AddSeconds(std::int64_t seconds) const { return AddMilliseconds(seconds * 1000); }

    friend bool operator==(const DateTime &, const DateTime &) = default;

private:
    // Whole days and the millisecond of the day, the fraction rounded.
    void Split(std::int64_t &days, std::int64_t &millisecond) const;

    double m_serial = 0.0;
};
