#pragma once

#include "DateTime.h"
#include "LocaleInfo.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <string>
#include <string_view>

// Where the Qt side meets the plain logic: texts are UTF-8 there, dates and times
// calendar fields and serial days, the locale a LocaleInfo value.
namespace coreqt {

inline QString ToQt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToStd(const QString &text) { return text.toStdString(); }

// The symbols, formats and names of a Qt locale, as the conversions take them.
LocaleInfo ToLocaleInfo(const QLocale &locale);

inline QDate ToQt(const CalendarDate &date) { return QDate(date.Year, date.Month, date.Day); }
inline QTime ToQt(const ClockTime &time) { return QTime(time.Hour, time.Minute, time.Second, time.Millisecond); }
// A local date-time.
inline QDateTime ToQt(const DateTime &time) { return QDateTime(ToQt(time.Date()), ToQt(time.Time())); }

inline CalendarDate ToCore(const QDate &date) { return CalendarDate{date.year(), date.month(), date.day()}; }
inline ClockTime ToCore(const QTime &time) { return ClockTime{time.hour(), time.minute(), time.second(), time.msec()}; }
// The wall-clock fields of the time in the local zone; an invalid time is the start of
// the serial scale, as a time never set.
DateTime ToCore(const QDateTime &time);

} // namespace coreqt
