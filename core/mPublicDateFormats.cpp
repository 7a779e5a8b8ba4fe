// Dates and times read in the program's own formats and in the locale's, through one
// parser of the d/M/y, H/h/m/s/AP pattern letters.
#include "mPublic.h"

#include "Utf8Text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace mPublic {

namespace {

// One piece of a format: a run of one pattern letter ("dd", "MMMM", "AP") or literal text.
struct FormatPiece {
    char letter = 0; // 0 for literal text
    std::size_t count = 0;
    std::string literal;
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
        if (pieces.empty() || pieces.back().letter != 0)
            pieces.push_back({});
        pieces.back().literal += text;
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
        const int digit = locale.DigitValue(utf8text::Decode(rest, length));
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
        if (names[i].size() > foundLength && utf8text::StartsWithFolded(text, names[i])) {
            found = static_cast<int>(i);
            foundLength = names[i].size();
        }
    }
    if (found)
        text.remove_prefix(foundLength);
    return found;
}

struct ParsedFields {
    int year = 1900;
    int month = 1;
    int day = 1;
    std::optional<int> dayOfWeek; // 1 for Monday
    int hour = 0;
    bool twelveHour = false;
    std::optional<bool> afternoon;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The whole text in the format, every field of its kind and size; nothing otherwise.
std::optional<ParsedFields> ParseFormat(std::string_view text, std::string_view format, const LocaleInfo &locale)
{
    ParsedFields fields;
    const std::vector<FormatPiece> pieces = SplitFormat(format);
    for (const FormatPiece &piece : pieces)
        if (piece.letter == 'A')
            fields.twelveHour = true;
    for (const FormatPiece &piece : pieces) {
        std::optional<int> value;
        const bool full = piece.count >= 2;
        switch (piece.letter) {
        case 0:
            if (text.substr(0, piece.literal.size()) != piece.literal)
                return std::nullopt;
            text.remove_prefix(piece.literal.size());
            continue;
        case 'd':
            if (piece.count <= 2) {
                if (!(value = TakeNumber(text, piece.count, 2, locale)))
                    return std::nullopt;
                fields.day = *value;
            } else {
                value = piece.count == 3 ? TakeName(text, locale.ShortDayNames) : TakeName(text, locale.DayNames);
                if (!value)
                    return std::nullopt;
                fields.dayOfWeek = *value + 1;
            }
            continue;
        case 'M':
            if (piece.count <= 2)
                value = TakeNumber(text, piece.count, 2, locale);
            else
                value = piece.count == 3 ? TakeName(text, locale.ShortMonthNames) : TakeName(text, locale.MonthNames);
            if (!value)
                return std::nullopt;
            fields.month = piece.count <= 2 ? *value : *value + 1;
            continue;
        case 'y':
            if (piece.count == 4) {
                if (!(value = TakeNumber(text, 4, 4, locale)))
                    return std::nullopt;
                fields.year = *value;
            } else {
                if (!(value = TakeNumber(text, 2, 2, locale)))
                    return std::nullopt;
                fields.year = 1900 + *value;
            }
            continue;
        case 'H':
        case 'h':
            if (!(value = TakeNumber(text, full ? 2 : 1, 2, locale)))
                return std::nullopt;
            fields.hour = *value;
            if (piece.letter == 'h' && fields.twelveHour && *value > 12)
                return std::nullopt;
            continue;
        case 'm':
            if (!(value = TakeNumber(text, full ? 2 : 1, 2, locale)))
                return std::nullopt;
            fields.minute = *value;
            continue;
        case 's':
            if (!(value = TakeNumber(text, full ? 2 : 1, 2, locale)))
                return std::nullopt;
            fields.second = *value;
            continue;
        case 'z':
            if (!(value = TakeNumber(text, piece.count == 3 ? 3 : 1, 3, locale)))
                return std::nullopt;
            fields.millisecond = *value;
            continue;
        case 'A':
            if (utf8text::StartsWithFolded(text, locale.AmText)) {
                text.remove_prefix(locale.AmText.size());
                fields.afternoon = false;
            } else if (utf8text::StartsWithFolded(text, locale.PmText)) {
                text.remove_prefix(locale.PmText.size());
                fields.afternoon = true;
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

std::optional<CalendarDate> DateFromFormat(std::string_view text, std::string_view format, const LocaleInfo &locale)
{
    const auto fields = ParseFormat(text, format, locale);
    if (!fields)
        return std::nullopt;
    const auto date = CalendarDate::Make(fields->year, fields->month, fields->day);
    // A day name that is not the date's own makes no date.
    if (!date || (fields->dayOfWeek && *fields->dayOfWeek != date->DayOfWeek()))
        return std::nullopt;
    return date;
}

std::optional<ClockTime> TimeFromFormat(std::string_view text, std::string_view format, const LocaleInfo &locale)
{
    const auto fields = ParseFormat(text, format, locale);
    if (!fields)
        return std::nullopt;
    int hour = fields->hour;
    if (fields->twelveHour && fields->afternoon)
        hour = hour % 12 + (*fields->afternoon ? 12 : 0);
    return ClockTime::Make(hour, fields->minute, fields->second, fields->millisecond);
}

std::optional<CalendarDate> ToDate(std::string_view text, const LocaleInfo &locale)
{
    const std::string_view trimmed = utf8text::Trimmed(text);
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
    const std::string_view trimmed = utf8text::Trimmed(text);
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

} // namespace mPublic
