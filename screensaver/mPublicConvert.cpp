// Settings texts to values and back.
#include "mPublic.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace mPublic {

namespace {

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

template <typename Int>
std::optional<Int> RoundToInt(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // nearbyint follows the default rounding mode, which is to nearest with ties to even.
    const double rounded = std::nearbyint(value);
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min())
        || rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(rounded);
}

std::optional<double> Finite(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// Qt marks the sign of a number with an invisible direction mark in right-to-left
// locales (LRM in Hebrew and Persian, ALM in Arabic) and then refuses its own text.
bool IsDirectionMark(QChar c)
{
    return c == QChar(0x200E) || c == QChar(0x200F) || c == QChar(0x061C);
}

QString WithoutDirectionMarks(QString text)
{
    text.removeIf(IsDirectionMark);
    return text;
}

// A number in the locale's own symbols (its digits, minus sign, decimal separator and
// exponent, direction marks ignored; ASCII digits and "-" always accepted) as the plain
// ASCII text that from_chars reads. Nothing when any character is none of these, so a
// point in a comma locale, or a group separator, makes the text refuse.
std::optional<std::string> AsciiNumber(const QString &text, const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    const QString minus = WithoutDirectionMarks(locale.negativeSign());
    const QString plus = WithoutDirectionMarks(locale.positiveSign());
    const QString exponent = WithoutDirectionMarks(locale.exponential());
    const QString zero = locale.zeroDigit();
    const QString trimmed = WithoutDirectionMarks(text).trimmed();

    std::string ascii;
    for (qsizetype i = 0; i < trimmed.size();) {
        const QStringView rest = QStringView(trimmed).mid(i);
        const QChar c = trimmed[i];
        if (IsDigit(c)) {
            ascii += static_cast<char>(c.unicode());
        } else if (zero.size() == 1 && c >= zero[0] && c.unicode() <= zero[0].unicode() + 9) {
            ascii += static_cast<char>('0' + (c.unicode() - zero[0].unicode()));
        } else if (!point.isEmpty() && rest.startsWith(point)) {
            ascii += '.';
            i += point.size();
            continue;
        } else if (c == QLatin1Char('-') || c == QChar(0x2212) || (!minus.isEmpty() && rest.startsWith(minus))) {
            ascii += '-';
            i += c == QLatin1Char('-') || c == QChar(0x2212) ? 1 : minus.size();
            continue;
        } else if (c == QLatin1Char('+') || (!plus.isEmpty() && rest.startsWith(plus))) {
            ascii += '+';
            i += c == QLatin1Char('+') ? 1 : plus.size();
            continue;
        } else if (c == QLatin1Char('e') || c == QLatin1Char('E')) {
            ascii += 'e';
        } else if (!exponent.isEmpty() && rest.startsWith(exponent, Qt::CaseInsensitive)) {
            ascii += 'e';
            i += exponent.size();
            continue;
        } else {
            return std::nullopt;
        }
        ++i;
    }
    return ascii;
}

// The whole ASCII text as a finite double: sign, digits, an optional fraction and
// exponent. from_chars refuses a leading "+", so one is taken off first.
std::optional<double> WholeNumber(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return Finite(value);
}

// The text of a number as the C locale writes it ("-34.6", "1e+20"), with the point
// turned into the locale's decimal separator. Digits and the minus sign stay ASCII in
// every locale, so a stored text is the same bytes wherever the user lives, apart from
// the separator, and reads back through AsciiNumber.
QString WithLocaleSeparator(std::string_view cText, const QLocale &locale)
{
    QString text = QString::fromLatin1(cText.data(), static_cast<qsizetype>(cText.size()));
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

// A two-digit year in a locale's short date reads as 19xx; a reading is never from
// before 1930, so such years are moved into the century that makes sense.
QDate WindowTwoDigitYear(const QDate &date, const QString &format)
{
    if (!date.isValid() || format.contains(QLatin1String("yyyy")) || !format.contains(QLatin1String("yy")))
        return date;
    return date.year() < 1930 ? date.addYears(100) : date;
}

} // namespace

double LeadingNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;

    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::string digits;
    qsizetype integerDigits = 0;
    while (i < n && IsDigit(text[i])) {
        digits += static_cast<char>(text[i++].unicode());
        ++integerDigits;
    }
    qsizetype fractionDigits = 0;
    if (i < n && text[i] == QLatin1Char('.')) {
        std::string fraction;
        qsizetype j = i + 1;
        while (j < n && IsDigit(text[j]))
            fraction += static_cast<char>(text[j++].unicode());
        fractionDigits = static_cast<qsizetype>(fraction.size());
        digits += '.';
        digits += fraction;
        i = j;
    }
    if (integerDigits == 0 && fractionDigits == 0)
        return 0.0;

    // The exponent belongs to the number only when at least one digit follows it.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            exponent += static_cast<char>(text[j++].unicode());
        const qsizetype firstExponentDigit = j;
        while (j < n && IsDigit(text[j]))
            exponent += static_cast<char>(text[j++].unicode());
        if (j > firstExponentDigit)
            digits += exponent;
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too large is infinite, too small is zero; the digits before the exponent tell which.
        const bool tooLarge = digits.find("e-") == std::string::npos;
        value = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

std::optional<std::int16_t> RoundToInt16(double value) { return RoundToInt<std::int16_t>(value); }
std::optional<std::int32_t> RoundToInt32(double value) { return RoundToInt<std::int32_t>(value); }

std::optional<std::int16_t> LeadInt16(const QString &text) { return RoundToInt16(LeadingNumber(text)); }
std::optional<std::int32_t> LeadInt32(const QString &text) { return RoundToInt32(LeadingNumber(text)); }
std::optional<double> LeadReal(const QString &text) { return Finite(LeadingNumber(text)); }

std::optional<double> LocReal(const QString &text, const QLocale &locale)
{
    // Qt's reader first, for what a user may type by hand (digit grouping); then the
    // plain form, which covers the program's own texts in every locale, also those Qt
    // writes but does not read back itself (signs with direction marks, native digits).
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    if (ok)
        return Finite(value);
    const auto ascii = AsciiNumber(text, locale);
    return ascii ? WholeNumber(*ascii) : std::nullopt;
}

std::optional<std::int16_t> LocInt16(const QString &text, const QLocale &locale)
{
    const auto value = LocReal(text, locale);
    return value ? RoundToInt16(*value) : std::nullopt;
}

std::optional<std::int32_t> LocInt32(const QString &text, const QLocale &locale)
{
    const auto value = LocReal(text, locale);
    return value ? RoundToInt32(*value) : std::nullopt;
}

std::optional<bool> ToBool(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    auto number = LocReal(trimmed, locale);
    if (!number)
        number = LocReal(trimmed, QLocale::c());
    if (!number)
        return std::nullopt;
    return *number != 0.0;
}

std::optional<QDate> ToDate(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    for (const QString &format : {QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy")}) {
        const QDate date = QDate::fromString(trimmed, format);
        if (date.isValid())
            return date;
    }
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        QString format = locale.dateFormat(type);
        const QDate date = WindowTwoDigitYear(locale.toDate(trimmed, format), format);
        if (date.isValid())
            return date;
        // A short format with a two-digit year should still take the full year.
        if (!format.contains(QLatin1String("yyyy")) && format.contains(QLatin1String("yy"))) {
            const QDate fullYear = locale.toDate(trimmed, format.replace(QLatin1String("yy"), QLatin1String("yyyy")));
            if (fullYear.isValid())
                return fullYear;
        }
    }
    return std::nullopt;
}

std::optional<QTime> ToTime(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    for (const QString &format : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(trimmed, format);
        if (time.isValid())
            return time;
    }
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QTime time = locale.toTime(trimmed, type);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

QString LocRealText(double value, const QLocale &locale)
{
    if (value == 0.0)
        value = 0.0; // no "-0" for a negative zero
    // Near the largest double, 15 digits round up past it to a text that reads back as
    // an overflow; the largest 15-digit number below it is written instead.
    constexpr double Largest15Digits = 1.79769313486231e308;
    if (std::fabs(value) > Largest15Digits)
        value = std::copysign(Largest15Digits, value);
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return WithLocaleSeparator(std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)), locale);
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString DateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString ClockText(const QTime &time)
{
    return time.toString(QStringLiteral("H:mm"));
}

QString FontSizeText(double points, const QLocale &locale)
{
    // Fixed point needs room for every integer digit of the largest double.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer,
                                       std::nearbyint(points * 10000.0) / 10000.0,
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
    static constexpr std::int32_t periods[] = {3000, 5000, 10000, 15000, 30000, 60000};
    if (position < 1 || position > 6)
        return std::nullopt;
    return periods[position - 1];
}

} // namespace mPublic
