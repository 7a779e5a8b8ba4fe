#pragma once

#include <array>
#include <string>

// What the conversions of the settings texts need to know of the user's locale, as a
// plain value: the program passes the one of its process (made from QLocale on the Qt
// side), the tests any number of them side by side. Texts are UTF-8. The defaults are
// the C locale's.
struct LocaleInfo {
    // Number symbols. Digits are ASCII or the ten that start at ZeroDigit.
    std::string DecimalPoint = ".";
    std::string GroupSeparator = ",";
    std::string NegativeSign = "-";
    std::string PositiveSign = "+";
    std::string Exponential = "e";
    char32_t ZeroDigit = U'0';

    // Date and time formats in the d/M/y, H/h/m/s/AP pattern letters, quoted literals
    // between apostrophes.
    std::string ShortDateFormat = "d MMM yyyy";
    std::string LongDateFormat = "dddd, d MMMM yyyy";
    std::string ShortTimeFormat = "HH:mm:ss";
    std::string LongTimeFormat = "HH:mm:ss t";

    // Names as the date formats write them; months January first, days Monday first.
    std::array<std::string, 12> MonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 7> DayNames = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
    std::array<std::string, 7> ShortDayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    std::string AmText = "AM";
    std::string PmText = "PM";

    // The value of a digit, ASCII or one of the locale's own, or -1.
    int DigitValue(char32_t c) const
    {
        if (c >= U'0' && c <= U'9')
            return static_cast<int>(c - U'0');
        if (ZeroDigit != U'0' && c >= ZeroDigit && c <= ZeroDigit + 9)
            return static_cast<int>(c - ZeroDigit);
        return -1;
    }

    static LocaleInfo C() { return LocaleInfo{}; }
};
