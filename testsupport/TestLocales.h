#pragma once

#include "DateTime.h"
#include "LocaleInfo.h"

#include <ostream>
#include <vector>

// Readable dates and times in the tests' failure messages.
inline std::ostream &operator<<(std::ostream &out, const CalendarDate &d)
{
    return out << d.Year << '-' << d.Month << '-' << d.Day;
}
inline std::ostream &operator<<(std::ostream &out, const ClockTime &t)
{
    return out << t.Hour << ':' << t.Minute << ':' << t.Second << '.' << t.Millisecond;
}

// The locales the tests read and write in, as the desktop describes them. Russian is the
// users' own: a comma separator, a no-break space between digit groups, day.month.year.
namespace testlocales {

inline LocaleInfo C() { return LocaleInfo::C(); }

inline LocaleInfo Russian()
{
    LocaleInfo l;
    l.DecimalPoint = ",";
    l.GroupSeparator = "\u00A0";
    l.Exponential = "E";
    l.ShortDateFormat = "dd.MM.yyyy";
    l.LongDateFormat = "dddd, d MMMM yyyy '\u0433'.";
    l.ShortTimeFormat = "HH:mm";
    l.LongTimeFormat = "HH:mm:ss t";
    l.MonthNames = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                    "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    l.ShortMonthNames = {"янв.", "февр.", "мар.",  "апр.", "мая",   "июн.",
                         "июл.", "авг.",  "сент.", "окт.", "нояб.", "дек."};
    l.DayNames = {"понедельник", "вторник", "среда", "четверг", "пятница", "суббота", "воскресенье"};
    l.ShortDayNames = {"пн", "вт", "ср", "чт", "пт", "сб", "вс"};
    return l;
}

inline LocaleInfo US()
{
    LocaleInfo l;
    l.Exponential = "E";
    l.ShortDateFormat = "M/d/yy";
    l.LongDateFormat = "dddd, MMMM d, yyyy";
    l.ShortTimeFormat = "h:mm AP";
    l.LongTimeFormat = "h:mm:ss AP t";
    return l;
}

inline LocaleInfo German()
{
    LocaleInfo l;
    l.DecimalPoint = ",";
    l.GroupSeparator = ".";
    l.Exponential = "E";
    l.ShortDateFormat = "dd.MM.yy";
    l.LongDateFormat = "dddd, d. MMMM yyyy";
    l.ShortTimeFormat = "HH:mm";
    l.LongTimeFormat = "HH:mm:ss t";
    l.MonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                    "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    l.ShortMonthNames = {"Jan.", "Feb.", "März",  "Apr.", "Mai",  "Juni",
                         "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."};
    l.DayNames = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
    l.ShortDayNames = {"Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa.", "So."};
    return l;
}

// Right-to-left locales mark their signs with invisible direction marks; Arabic and
// Persian write their own digits and separators. Only the number symbols matter here.
inline LocaleInfo Hebrew()
{
    LocaleInfo l;
    l.NegativeSign = "\u200E-";
    l.PositiveSign = "\u200E+";
    l.Exponential = "E";
    return l;
}

inline LocaleInfo Arabic()
{
    LocaleInfo l;
    l.DecimalPoint = "\u066B";
    l.GroupSeparator = "\u066C";
    l.NegativeSign = "\u061C-";
    l.PositiveSign = "\u061C+";
    l.Exponential = "\u0627\u0633";
    l.ZeroDigit = U'\u0660';
    return l;
}

inline LocaleInfo Persian()
{
    LocaleInfo l;
    l.DecimalPoint = "\u066B";
    l.GroupSeparator = "\u066C";
    l.NegativeSign = "\u200E\u2212";
    l.PositiveSign = "\u200E+";
    l.Exponential = "\u00D7\u06F1\u06F0^";
    l.ZeroDigit = U'\u06F0';
    return l;
}

struct Named {
    const char *name;
    LocaleInfo locale;
};

// Every way a number text can differ from the C locale's.
inline std::vector<Named> RoundTripLocales()
{
    return {{"ru_RU", Russian()}, {"de_DE", German()}, {"en_US", US()},
            {"he_IL", Hebrew()},  {"ar_EG", Arabic()}, {"fa_IR", Persian()}};
}

} // namespace testlocales
