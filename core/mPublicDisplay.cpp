// The texts the temperature label shows.
#include "mPublic.h"

#include <charconv>
#include <cmath>

namespace mPublic {

namespace {

// |value| rounded to the given number of decimals, halves away from zero, working on its
// 15-significant-digit decimal form so that 2.25 (stored as 2.2499999...) rounds to 2.3.
// Returns the digits with a '.' before the decimals.
std::string RoundedDecimal(double magnitude, int decimals)
{
    // to_chars ignores the process's locale: under a comma locale printf would write
    // "3,46...e+01".
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14);
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e))
        if (c != '.')
            digits += c;
    std::string_view exponentText = text.substr(e + 1);
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1); // from_chars takes a minus sign only
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    // Digits of the significand that lie above the last kept decimal place.
    const std::ptrdiff_t keep = exponent + 1 + decimals;
    const auto size = static_cast<std::ptrdiff_t>(digits.size());
    std::string units; // the value in units of the last kept decimal place
    if (keep <= 0) {
        units = keep == 0 && digits.at(0) >= '5' ? "1" : "0";
    } else if (keep >= size) {
        units = digits + std::string(static_cast<std::size_t>(keep - size), '0');
    } else {
        units = digits.substr(0, static_cast<std::size_t>(keep));
        if (digits.at(static_cast<std::size_t>(keep)) >= '5') {
            std::ptrdiff_t i = keep - 1;
            for (; i >= 0 && units[static_cast<std::size_t>(i)] == '9'; --i)
                units[static_cast<std::size_t>(i)] = '0';
            if (i < 0)
                units.insert(0, 1, '1');
            else
                ++units[static_cast<std::size_t>(i)];
        }
    }

    const auto wanted = static_cast<std::size_t>(decimals + 1);
    if (units.size() < wanted)
        units.insert(0, wanted - units.size(), '0');
    std::string whole = units.substr(0, units.size() - static_cast<std::size_t>(decimals));
    const std::string fraction = units.substr(whole.size());
    const std::size_t firstNonZero = whole.find_first_not_of('0');
    whole.erase(0, std::min(firstNonZero, whole.size() - 1));
    return decimals > 0 ? whole + '.' + fraction : whole;
}

// Whole days and the millisecond of the day on the wall clock.
std::int64_t DaysOf(const DateTime &time) { return time.Date().DayNumber(); }

} // namespace

std::string CommaToPoint(std::string text)
{
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos)
        text[comma] = '.';
    return text;
}

std::string FormatTemperature(double value, std::int16_t code)
{
    const int suffixPosition = code > 4 ? code - 4 : code + 1;
    const int decimals = code > 4 ? 0 : 1;

    // The figure always shows a point, whatever the user's locale writes: the number is
    // made with a point from the start rather than with the locale's separator turned
    // back into one, which would miss separators other than the comma (Arabic, Persian).
    std::string number;
    if (std::isfinite(value)) {
        // The sign section is chosen before rounding: -0.3 in whole degrees is "-0".
        number = (value < 0 ? "-" : "+") + RoundedDecimal(std::fabs(value), decimals);
    } else {
        number = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    }

    static const char *const kSuffixes[] = {"", "\u00B0", " \u00B0", "\u00B0C", " \u00B0C"};
    if (suffixPosition >= 1 && suffixPosition <= 5)
        number += kSuffixes[suffixPosition - 1];
    return number;
}

std::int64_t SecondBoundaries(const DateTime &from, const DateTime &to)
{
    // Counted on the wall clock, as the user reads the reading's time.
    const std::int64_t days = DaysOf(to) - DaysOf(from);
    const auto secondOfDay = [](const ClockTime &t) { return std::int64_t{t.Hour} * 3600 + t.Minute * 60 + t.Second; };
    return days * 86400 + secondOfDay(to.Time()) - secondOfDay(from.Time());
}

std::int64_t MinuteBoundaries(const DateTime &from, const DateTime &to)
{
    const std::int64_t days = DaysOf(to) - DaysOf(from);
    const auto minuteOfDay = [](const ClockTime &t) { return std::int64_t{t.Hour} * 60 + t.Minute; };
    return days * 1440 + minuteOfDay(to.Time()) - minuteOfDay(from.Time());
}

std::string FormatAge(const DateTime &from, const DateTime &to)
{
    const std::int64_t minutes = MinuteBoundaries(from, to);
    const std::int64_t m = minutes < 0 ? -minutes : minutes;
    std::string text = (minutes < 0 ? "-" : "") + IntegerText(m / 60) + ':';
    text += static_cast<char>('0' + m % 60 / 10);
    text += static_cast<char>('0' + m % 10);
    return text;
}

} // namespace mPublic
