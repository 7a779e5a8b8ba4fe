// Values written as settings texts: numbers with the locale's decimal separator, dates,
// times of day, truth values.
#include "mPublic.h"

#include <charconv>
#include <cmath>

namespace mPublic {

namespace {

// The text of a number as the C locale writes it ("-34.6", "1e+20"), with the point
// turned into the locale's decimal separator. Digits and the minus sign stay ASCII in
// every locale, so a stored text is the same bytes wherever the user lives, apart from
// the separator, and reads back through AsciiNumber.
std::string WithLocaleSeparator(std::string_view cText, const LocaleInfo &locale)
{
    std::string text;
    for (const char c : cText) {
        if (c == '.')
            text += locale.DecimalPoint;
        else
            text += c;
    }
    return text;
}

} // namespace

std::string LocRealText(double value, const LocaleInfo &locale)
{
    if (value == 0.0)
        value = 0.0; // no "-0" for a negative zero
    // Near the largest double, 15 digits round up past it to a text that reads back as
    // an overflow; the largest 15-digit number below it is written instead.
    constexpr double kLargest15Digits = 1.79769313486231e308;
    if (std::fabs(value) > kLargest15Digits)
        value = std::copysign(kLargest15Digits, value);
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return WithLocaleSeparator(std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)), locale);
}

std::string BoolText(bool value) { return value ? "True" : "False"; }

namespace {

void AppendTwoDigits(std::string &text, int value)
{
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
}

} // namespace

std::string IntegerText(std::int64_t value)
{
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

std::string DateText(const CalendarDate &date)
{
    std::string text;
    AppendTwoDigits(text, date.Day);
    text += '.';
    AppendTwoDigits(text, date.Month);
    text += '.';
    std::string year = IntegerText(date.Year);
    if (year.size() < 4)
        year.insert(0, 4 - year.size(), '0');
    return text + year;
}

std::string ClockText(const ClockTime &time)
{
    std::string text = IntegerText(time.Hour) + ':';
    AppendTwoDigits(text, time.Minute);
    return text;
}

std::string FontSizeText(double points, const LocaleInfo &locale)
{
    // Fixed point needs room for every integer digit of the largest double.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::nearbyint(points * 10000.0) / 10000.0,
                                       std::chars_format::fixed, 4);
    std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    while (text.ends_with('0'))
        text.remove_suffix(1);
    if (text.ends_with('.'))
        text.remove_suffix(1);
    return WithLocaleSeparator(text, locale);
}

std::optional<std::int32_t> AgeCheckPeriodMs(std::int32_t position)
{
    static constexpr std::int32_t kPeriods[] = {3000, 5000, 10000, 15000, 30000, 60000};
    if (position < 1 || position > 6)
        return std::nullopt;
    return kPeriods[position - 1];
}

} // namespace mPublic
