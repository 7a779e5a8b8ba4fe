// Settings texts to values and back.
#include "mPublic.h"

#include "Utf8Text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace mPublic {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

template <typename Int> std::optional<Int> RoundToInt(double value)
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

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix)
{
    if (prefix.empty())
        return false;
    // Folding keeps the length of every letter it changes within one script.
    const std::string folded = Utf8Text::Folded(text.substr(0, std::min(text.size(), prefix.size())));
    return folded == Utf8Text::Folded(prefix);
}

// The value of a digit, ASCII or one of the locale's own, or -1.
int DigitValue(char32_t c, const LocaleInfo &locale)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (locale.ZeroDigit != U'0' && c >= locale.ZeroDigit && c <= locale.ZeroDigit + 9)
        return static_cast<int>(c - locale.ZeroDigit);
    return -1;
}

// A number in the locale's own symbols as the plain ASCII text that from_chars reads:
// digits, signs, the decimal separator and the exponent; direction marks are ignored and
// ASCII digits and signs always accepted. Digit groups are taken out once they prove to
// be groups of three in the whole part (the first of one to three digits). Nothing when
// any character is none of these, so a point in a comma locale makes the text refuse.
std::optional<std::string> AsciiNumber(std::string_view input, const LocaleInfo &locale)
{
    const std::string text = Utf8Text::WithoutDirectionMarks(Utf8Text::Trimmed(input));
    const std::string point = Utf8Text::WithoutDirectionMarks(locale.DecimalPoint);
    const std::string group = Utf8Text::WithoutDirectionMarks(locale.GroupSeparator);
    const std::string minus = Utf8Text::WithoutDirectionMarks(locale.NegativeSign);
    const std::string plus = Utf8Text::WithoutDirectionMarks(locale.PositiveSign);
    const std::string exponent = Utf8Text::WithoutDirectionMarks(locale.Exponential);
    // A locale that groups with a no-break space gets an ordinary one from the keyboard.
    const bool spaceGroups = group == "\u00A0" || group == "\u202F";

    std::string ascii;
    bool inWhole = true;             // before the separator and the exponent
    std::vector<std::size_t> groups; // digits of the whole part between group separators
    std::size_t wholeDigits = 0;
    bool grouped = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t length = 0;
        const char32_t c = Utf8Text::Decode(rest, length);
        if (const int digit = DigitValue(c, locale); digit >= 0) {
            ascii += static_cast<char>('0' + digit);
            if (inWhole)
                ++wholeDigits;
        } else if (StartsWith(rest, point)) {
            ascii += '.';
            length = point.size();
            inWhole = false;
        } else if (inWhole && (StartsWith(rest, group) || (spaceGroups && c == U' '))) {
            groups.push_back(wholeDigits);
            wholeDigits = 0;
            grouped = true;
            length = c == U' ' ? 1 : group.size();
        } else if (c == U'-' || c == 0x2212 || StartsWith(rest, minus)) {
            ascii += '-';
            length = c == U'-' || c == 0x2212 ? length : minus.size();
        } else if (c == U'+' || StartsWith(rest, plus)) {
            ascii += '+';
            length = c == U'+' ? 1 : plus.size();
        } else if (c == U'e' || c == U'E') {
            ascii += 'e';
            inWhole = false;
        } else if (StartsWithFolded(rest, exponent)) {
            ascii += 'e';
            length = exponent.size();
            inWhole = false;
        } else {
            return std::nullopt;
        }
        if (!inWhole && grouped && wholeDigits != 3)
            return std::nullopt;
        if (!inWhole && grouped) {
            groups.push_back(wholeDigits);
            grouped = false;
            wholeDigits = 0;
        }
        rest.remove_prefix(length);
    }
    if (grouped) {
        if (wholeDigits != 3)
            return std::nullopt;
        groups.push_back(wholeDigits);
    }
    if (!groups.empty()) {
        if (groups.front() < 1 || groups.front() > 3)
            return std::nullopt;
        for (std::size_t i = 1; i < groups.size(); ++i)
            if (groups[i] != 3)
                return std::nullopt;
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

// ---- Date and time formats ------------------------------------------------------

// One piece of a format: a run of one pattern letter ("dd", "MMMM", "AP") or literal text.
struct FormatPiece {
    char Letter = 0; // 0 for literal text
    std::size_t Count = 0;
    std::string Literal;
};

bool IsPatternLetter(char c)
{
    return c == 'd' || c == 'M' || c == 'y' || c == 'H' || c == 'h' || c == 'm' || c == 's' || c == 'z' || c == 'A'
           || c == 'a' || c == 'P' || c == 'p' || c == 't';
}

std::vector<FormatPiece> SplitFormat(std::string_view format)
{
    std::vector<FormatPiece> pieces;
    const auto literal = [&pieces](std::string_view text) {
        if (pieces.empty() || pieces.back().Letter != 0)
            pieces.push_back({});
        pieces.back().Literal += text;
    };
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            // Quoted text; two apostrophes, inside quotes or not, are one.
            if (i + 1 < format.size() && format[i + 1] == '\'') {
                literal("'");
                i += 2;
                continue;
            }
            std::string quoted;
            std::size_t j = i + 1;
            for (; j < format.size(); ++j) {
                if (format[j] != '\'')
                    quoted += format[j];
                else if (j + 1 < format.size() && format[j + 1] == '\'')
                    quoted += format[j++];
                else
                    break;
            }
            literal(quoted);
            i = j + 1;
            continue;
        }
        if ((c == 'A' || c == 'a') && i + 1 < format.size() && (format[i + 1] == 'P' || format[i + 1] == 'p')) {
            pieces.push_back({'A', 2, {}});
            i += 2;
            continue;
        }
        if (c == 'A' || c == 'a') {
            pieces.push_back({'A', 1, {}});
            ++i;
            continue;
        }
        if (!IsPatternLetter(c) || c == 'P' || c == 'p') {
            literal(format.substr(i, 1));
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < format.size() && format[j] == c)
            ++j;
        std::size_t count = j - i;
        // The longest form of each letter; more letters start the next piece.
        const std::size_t longest = c == 'd' || c == 'M' || c == 'y' ? 4 : c == 'z' ? 3 : c == 't' ? 1 : 2;
        while (count > 0) {
            std::size_t take = std::min(count, longest);
            if (c == 'y' && take == 3)
                take = 2;
            pieces.push_back({c, take, {}});
            count -= take;
        }
        i = j;
    }
    return pieces;
}

// Reads minDigits..maxDigits digits (ASCII or the locale's) off the front of text.
std::optional<int> TakeNumber(std::string_view &text, std::size_t minDigits, std::size_t maxDigits,
                              const LocaleInfo &locale)
{
    int value = 0;
    std::size_t digits = 0;
    std::string_view rest = text;
    while (digits < maxDigits && !rest.empty()) {
        std::size_t length = 0;
        const int digit = DigitValue(Utf8Text::Decode(rest, length), locale);
        if (digit < 0)
            break;
        value = value * 10 + digit;
        ++digits;
        rest.remove_prefix(length);
    }
    if (digits < minDigits)
        return std::nullopt;
    text = rest;
    return value;
}

// The longest of the names that the text starts with, in any letter case: its index.
template <std::size_t N> std::optional<int> TakeName(std::string_view &text, const std::array<std::string, N> &names)
{
    std::optional<int> found;
    std::size_t foundLength = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i].size() > foundLength && StartsWithFolded(text, names[i])) {
            found = static_cast<int>(i);
            foundLength = names[i].size();
        }
    }
    if (found)
        text.remove_prefix(foundLength);
    return found;
}

struct ParsedFields {
    int Year = 1900;
    int Month = 1;
    int Day = 1;
    std::optional<int> DayOfWeek; // 1 for Monday
    int Hour = 0;
    bool TwelveHour = false;
    std::optional<bool> Afternoon;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

// The whole text in the format, every field of its kind and size; nothing otherwise.
std::optional<ParsedFields> ParseFormat(std::string_view text, std::string_view format, const LocaleInfo &locale)
{
    ParsedFields fields;
    const std::vector<FormatPiece> pieces = SplitFormat(format);
    for (const FormatPiece &piece : pieces)
        if (piece.Letter == 'A')
            fields.TwelveHour = true;
    for (const FormatPiece &piece : pieces) {
        std::optional<int> value;
        const bool full = piece.Count >= 2;
        switch (piece.Letter) {
        case 0:
            if (text.substr(0, piece.Literal.size()) != piece.Literal)
                return std::nullopt;
            text.remove_prefix(piece.Literal.size());
            continue;
        case 'd':
            if (piece.Count <= 2) {
                if (!(value = TakeNumber(text, piece.Count, 2, locale)))
                    return std::nullopt;
                fields.Day = *value;
            } else {
                value = piece.Count == 3 ? TakeName(text, locale.ShortDayNames) : TakeName(text, locale.DayNames);
                if (!value)
                    return std::nullopt;
                fields.DayOfWeek = *value + 1;
            }
            continue;
        case 'M':
            if (piece.Count <= 2)
                value = TakeNumber(text, piece.Count, 2, locale);
            else
                value = piece.Count == 3 ? TakeName(text, locale.ShortMonthNames) : TakeName(text, locale.MonthNames);
            if (!value)
                return std::nullopt;
            fields.Month = piece.Count <= 2 ? *value : *value + 1;
            continue;
        case 'y':
            if (piece.Count == 4) {
                if (!(value = TakeNumber(text, 4, 4, locale)))
                    return std::nullopt;
                fields.Year = *value;
            } else {
                if (!(value = TakeNumber(text, 2, 2, locale)))
                    return std::nullopt;
                fields.Year = 1900 + *value;
            }
            continue;
        case 'H':
        case 'h':
            if (!(value = TakeNumber(text, full ? 2 : 1, 2, locale)))
                return std::nullopt;
            fields.Hour = *value;
            if (piece.Letter == 'h' && fields.TwelveHour && *value > 12)
                return std::nullopt;
            continue;
        case 'm':
            if (!(value = TakeNumber(text, full ? 2 : 1, 2, locale)))
                return std::nullopt;
            fields.Minute = *value;
            continue;
        case 's':
            if (!(value = TakeNumber(text, full ? 2 : 1, 2, locale)))
                return std::nullopt;
            fields.Second = *value;
            continue;
        case 'z':
            if (!(value = TakeNumber(text, piece.Count == 3 ? 3 : 1, 3, locale)))
                return std::nullopt;
            fields.Millisecond = *value;
            continue;
        case 'A':
            if (StartsWithFolded(text, locale.AmText)) {
                text.remove_prefix(locale.AmText.size());
                fields.Afternoon = false;
            } else if (StartsWithFolded(text, locale.PmText)) {
                text.remove_prefix(locale.PmText.size());
                fields.Afternoon = true;
            } else {
                return std::nullopt;
            }
            continue;
        default:
            // A time zone ("t") is never taken: the saver's times are wall-clock times.
            return std::nullopt;
        }
    }
    if (!text.empty())
        return std::nullopt;
    return fields;
}

// A two-digit year in a locale's short date reads as 19xx; a reading is never from
// before 1930, so such years are moved into the century that makes sense.
bool HasTwoDigitYear(std::string_view format)
{
    return format.find("yyyy") == std::string_view::npos && format.find("yy") != std::string_view::npos;
}

std::string WithFullYear(std::string_view format)
{
    std::string result;
    for (std::size_t i = 0; i < format.size();) {
        if (format.substr(i, 2) == "yy") {
            result += "yyyy";
            i += 2;
        } else {
            result += format[i++];
        }
    }
    return result;
}

} // namespace

double LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    std::size_t integerDigits = 0;
    while (i < n && IsDigit(text[i])) {
        digits += text[i++];
        ++integerDigits;
    }
    std::size_t fractionDigits = 0;
    if (i < n && text[i] == '.') {
        std::size_t j = i + 1;
        std::string fraction;
        while (j < n && IsDigit(text[j]))
            fraction += text[j++];
        fractionDigits = fraction.size();
        digits += '.';
        digits += fraction;
        i = j;
    }
    if (integerDigits == 0 && fractionDigits == 0)
        return 0.0;

    // The exponent belongs to the number only when at least one digit follows it.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        const std::size_t firstExponentDigit = j;
        while (j < n && IsDigit(text[j]))
            exponent += text[j++];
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

std::optional<std::int16_t> LeadInt16(std::string_view text) { return RoundToInt16(LeadingNumber(text)); }
std::optional<std::int32_t> LeadInt32(std::string_view text) { return RoundToInt32(LeadingNumber(text)); }
std::optional<double> LeadReal(std::string_view text) { return Finite(LeadingNumber(text)); }

std::optional<double> LocReal(std::string_view text, const LocaleInfo &locale)
{
    const auto ascii = AsciiNumber(text, locale);
    return ascii ? WholeNumber(*ascii) : std::nullopt;
}

std::optional<std::int16_t> LocInt16(std::string_view text, const LocaleInfo &locale)
{
    const auto value = LocReal(text, locale);
    return value ? RoundToInt16(*value) : std::nullopt;
}

std::optional<std::int32_t> LocInt32(std::string_view text, const LocaleInfo &locale)
{
    const auto value = LocReal(text, locale);
    return value ? RoundToInt32(*value) : std::nullopt;
}

std::optional<bool> ToBool(std::string_view text, const LocaleInfo &locale)
{
    const std::string folded = Utf8Text::Folded(Utf8Text::Trimmed(text));
    if (folded == "true")
        return true;
    if (folded == "false")
        return false;
    auto number = LocReal(text, locale);
    if (!number)
        number = LocReal(text, LocaleInfo::C());
    if (!number)
        return std::nullopt;
    return *number != 0.0;
}

std::optional<CalendarDate> DateFromFormat(std::string_view text, std::string_view format, const LocaleInfo &locale)
{
    const auto fields = ParseFormat(text, format, locale);
    if (!fields)
        return std::nullopt;
    const auto date = CalendarDate::Make(fields->Year, fields->Month, fields->Day);
    // A day name that is not the date's own makes no date.
    if (!date || (fields->DayOfWeek && *fields->DayOfWeek != date->DayOfWeek()))
        return std::nullopt;
    return date;
}

std::optional<ClockTime> TimeFromFormat(std::string_view text, std::string_view format, const LocaleInfo &locale)
{
    const auto fields = ParseFormat(text, format, locale);
    if (!fields)
        return std::nullopt;
    int hour = fields->Hour;
    if (fields->TwelveHour && fields->Afternoon)
        hour = hour % 12 + (*fields->Afternoon ? 12 : 0);
    return ClockTime::Make(hour, fields->Minute, fields->Second, fields->Millisecond);
}

std::optional<CalendarDate> ToDate(std::string_view text, const LocaleInfo &locale)
{
    const std::string_view trimmed = Utf8Text::Trimmed(text);
    for (const std::string_view format : {"dd.MM.yyyy", "d.M.yyyy"}) {
        if (const auto date = DateFromFormat(trimmed, format, locale))
            return date;
    }
    for (const std::string *format : {&locale.ShortDateFormat, &locale.LongDateFormat}) {
        if (auto date = DateFromFormat(trimmed, *format, locale)) {
            if (HasTwoDigitYear(*format) && date->Year < 1930)
                date = CalendarDate::Make(date->Year + 100, date->Month, date->Day);
            if (date)
                return date;
        }
        // A short format with a two-digit year should still take the full year.
        if (HasTwoDigitYear(*format)) {
            if (const auto date = DateFromFormat(trimmed, WithFullYear(*format), locale))
                return date;
        }
    }
    return std::nullopt;
}

std::optional<ClockTime> ToTime(std::string_view text, const LocaleInfo &locale)
{
    const std::string_view trimmed = Utf8Text::Trimmed(text);
    for (const std::string_view format : {"H:mm:ss", "H:mm"}) {
        if (const auto time = TimeFromFormat(trimmed, format, locale))
            return time;
    }
    for (const std::string *format : {&locale.ShortTimeFormat, &locale.LongTimeFormat}) {
        if (const auto time = TimeFromFormat(trimmed, *format, locale))
            return time;
    }
    return std::nullopt;
}

std::string LocRealText(double value, const LocaleInfo &locale)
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
    static constexpr std::int32_t periods[] = {3000, 5000, 10000, 15000, 30000, 60000};
    if (position < 1 || position > 6)
        return std::nullopt;
    return periods[position - 1];
}

} // namespace mPublic
