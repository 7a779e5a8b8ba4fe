// The texts the temperature label shows.
#include "mPublic.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace mPublic {

namespace {

// |value| rounded to the given number of decimals, halves away from zero, working on its
// 15-significant-digit decimal form so that 2.25 (stored as 2.2499999...) rounds to 2.3.
// Returns the digits with a '.' before the decimals.
QByteArray RoundedDecimal(double magnitude, int decimals)
{
    // to_chars ignores the process's locale, which QCoreApplication takes from the
    // environment: under a comma locale printf would write "3,46...e+01".
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                       std::chars_format::scientific, 14);
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = text.find('e');
    QByteArray digits;
    for (const char c : text.substr(0, e))
        if (c != '.')
            digits += c;
    std::string_view exponentText = text.substr(e + 1);
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1); // from_chars takes a minus sign only
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    // Digits of the significand that lie above the last kept decimal place.
    const qsizetype keep = exponent + 1 + decimals;
    QByteArray units; // the value in units of the last kept decimal place
    if (keep <= 0) {
        units = keep == 0 && digits.at(0) >= '5' ? "1" : "0";
    } else if (keep >= digits.size()) {
        units = digits + QByteArray(keep - digits.size(), '0');
    } else {
        units = digits.left(keep);
        if (digits.at(keep) >= '5') {
            qsizetype i = keep - 1;
            for (; i >= 0 && units.at(i) == '9'; --i)
                units[i] = '0';
            if (i < 0)
                units.prepend('1');
            else
                ++units[i];
        }
    }

    if (units.size() < decimals + 1)
        units.prepend(QByteArray(decimals + 1 - units.size(), '0'));
    QByteArray whole = units.left(units.size() - decimals);
    const QByteArray fraction = units.mid(whole.size());
    while (whole.size() > 1 && whole.startsWith('0'))
        whole.remove(0, 1);
    return decimals > 0 ? whole + '.' + fraction : whole;
}

// A time that was never set counts from the start of the date scale, 30 December 1899,
// so that "never polled" is long ago rather than now.
QDateTime WallClock(const QDateTime &time)
{
    if (!time.isValid())
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    return time.toLocalTime();
}

} // namespace

QString CommaToPoint(const QString &text)
{
    QString result = text;
    const qsizetype comma = result.indexOf(QLatin1Char(','));
    if (comma >= 0)
        result[comma] = QLatin1Char('.');
    return result;
}

QString FormatTemperature(double value, std::int16_t code)
{
    const int suffixPosition = code > 4 ? code - 4 : code + 1;
    const int decimals = code > 4 ? 0 : 1;

    // The figure always shows a point, whatever the user's locale writes: the number is
    // made with a point from the start rather than with the locale's separator turned
    // back into one, which would miss separators other than the comma (Arabic, Persian).
    QString number;
    if (std::isfinite(value)) {
        // The sign section is chosen before rounding: -0.3 in whole degrees is "-0".
        number = QLatin1Char(value < 0 ? '-' : '+')
            + QString::fromLatin1(RoundedDecimal(std::fabs(value), decimals));
    } else {
        number = QLocale::c().toString(value);
    }

    static const char *const suffixes[] = {"", "\u00B0", " \u00B0", "\u00B0C", " \u00B0C"};
    if (suffixPosition >= 1 && suffixPosition <= 5)
        number += QString::fromUtf8(suffixes[suffixPosition - 1]);
    return number;
}

std::int64_t SecondBoundaries(const QDateTime &from, const QDateTime &to)
{
    // Counted on the wall clock, as the user reads the reading's time.
    const QDateTime a = WallClock(from);
    const QDateTime b = WallClock(to);
    const std::int64_t days = a.date().daysTo(b.date());
    const auto secondOfDay = [](const QTime &t) {
        return std::int64_t{t.hour()} * 3600 + t.minute() * 60 + t.second();
    };
    return days * 86400 + secondOfDay(b.time()) - secondOfDay(a.time());
}

std::int64_t MinuteBoundaries(const QDateTime &from, const QDateTime &to)
{
    const QDateTime a = WallClock(from);
    const QDateTime b = WallClock(to);
    const std::int64_t days = a.date().daysTo(b.date());
    const auto minuteOfDay = [](const QTime &t) { return std::int64_t{t.hour()} * 60 + t.minute(); };
    return days * 1440 + minuteOfDay(b.time()) - minuteOfDay(a.time());
}

QString FormatAge(const QDateTime &from, const QDateTime &to)
{
    const std::int64_t minutes = MinuteBoundaries(from, to);
    const std::int64_t m = minutes < 0 ? -minutes : minutes;
    return QString::fromLatin1(minutes < 0 ? "-" : "") + QString::number(m / 60) + QLatin1Char(':')
        + QStringLiteral("%1").arg(m % 60, 2, 10, QLatin1Char('0'));
}

} // namespace mPublic
