#include "UserLocale.h"

#include "WideText.h"

#include <windows.h>

namespace userlocale {

namespace {

std::wstring LocaleText(const wchar_t *localeName, LCTYPE type)
{
    wchar_t buffer[128];
    const int length = GetLocaleInfoEx(localeName, type, buffer, static_cast<int>(std::size(buffer)));
    // The length counts the closing NUL; 0 is a failure.
    return length > 1 ? std::wstring(buffer, static_cast<std::size_t>(length - 1)) : std::wstring();
}

// Keeps the default when Windows has no text for the field.
void Take(std::string &field, const wchar_t *localeName, LCTYPE type)
{
    const std::wstring text = LocaleText(localeName, type);
    if (!text.empty())
        field = Narrow(text);
}

void TakePattern(std::string &field, const wchar_t *localeName, LCTYPE type)
{
    const std::wstring text = LocaleText(localeName, type);
    if (!text.empty())
        field = Pattern(text);
}

// Letters that LocaleInfo's patterns read as fields, which must be quoted to stand as
// themselves.
bool IsPatternLetter(wchar_t c)
{
    return c == L'd' || c == L'M' || c == L'y' || c == L'H' || c == L'h' || c == L'm' || c == L's' || c == L'z'
           || c == L'A' || c == L'a' || c == L'P' || c == L'p' || c == L't';
}

void AppendQuoted(std::string &pattern, std::wstring_view literal)
{
    pattern += '\'';
    for (const wchar_t c : literal) {
        if (c == L'\'')
            pattern += "''";
        else
            pattern += Narrow(std::wstring_view(&c, 1));
    }
    pattern += '\'';
}

} // namespace

std::string Pattern(std::wstring_view format)
{
    std::string pattern;
    for (std::size_t i = 0; i < format.size();) {
        const wchar_t c = format[i];
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        switch (c) {
        case L'\'': {
            // Quoted text up to the next lone apostrophe; two apostrophes are one.
            std::wstring literal;
            std::size_t j = i + 1;
            if (j < format.size() && format[j] == L'\'') {
                AppendQuoted(pattern, L"'");
                i += 2;
                continue;
            }
            for (; j < format.size(); ++j) {
                if (format[j] != L'\'')
                    literal += format[j];
                else if (j + 1 < format.size() && format[j + 1] == L'\'')
                    literal += format[j++];
                else
                    break;
            }
            AppendQuoted(pattern, literal);
            i = j + 1;
            continue;
        }
        case L'd':
        case L'M':
        case L'H':
        case L'h':
        case L'm':
        case L's': pattern.append(run, static_cast<char>(c)); break;
        case L'y': pattern += run <= 2 ? "yy" : "yyyy"; break;
        case L't': pattern += "AP"; break;
        case L'g': break;
        default:
            if (IsPatternLetter(c))
                AppendQuoted(pattern, format.substr(i, run));
            else
                pattern += Narrow(format.substr(i, run));
            break;
        }
        i += run;
    }
    return pattern;
}

LocaleInfo InfoOf(const wchar_t *localeName)
{
    LocaleInfo info;
    Take(info.DecimalPoint, localeName, LOCALE_SDECIMAL);
    Take(info.GroupSeparator, localeName, LOCALE_STHOUSAND);
    Take(info.NegativeSign, localeName, LOCALE_SNEGATIVESIGN);
    Take(info.PositiveSign, localeName, LOCALE_SPOSITIVESIGN);
    // Windows writes numbers in ASCII digits and leaves the locale's own to the display,
    // unless the user asked for national digits everywhere.
    if (LocaleText(localeName, LOCALE_IDIGITSUBSTITUTION) == L"2") {
        const std::wstring digits = LocaleText(localeName, LOCALE_SNATIVEDIGITS);
        if (digits.size() == 10)
            info.ZeroDigit = static_cast<char32_t>(digits.front());
    }
    TakePattern(info.ShortDateFormat, localeName, LOCALE_SSHORTDATE);
    TakePattern(info.LongDateFormat, localeName, LOCALE_SLONGDATE);
    TakePattern(info.ShortTimeFormat, localeName, LOCALE_SSHORTTIME);
    TakePattern(info.LongTimeFormat, localeName, LOCALE_STIMEFORMAT);
    // The names as they stand in a date: the genitive where the language has one
    // ("7 декабря"), as the date formats use them.
    for (int month = 0; month < 12; ++month) {
        const auto index = static_cast<std::size_t>(month);
        Take(info.MonthNames[index], localeName, (LOCALE_SMONTHNAME1 + month) | LOCALE_RETURN_GENITIVE_NAMES);
        Take(info.ShortMonthNames[index], localeName,
             (LOCALE_SABBREVMONTHNAME1 + month) | LOCALE_RETURN_GENITIVE_NAMES);
    }
    // LOCALE_SDAYNAME1 is Monday, as in LocaleInfo.
    for (int day = 0; day < 7; ++day) {
        const auto index = static_cast<std::size_t>(day);
        Take(info.DayNames[index], localeName, LOCALE_SDAYNAME1 + day);
        Take(info.ShortDayNames[index], localeName, LOCALE_SABBREVDAYNAME1 + day);
    }
    Take(info.AmText, localeName, LOCALE_S1159);
    Take(info.PmText, localeName, LOCALE_S2359);
    return info;
}

} // namespace userlocale

LocaleInfo UserLocaleInfo() { return userlocale::InfoOf(LOCALE_NAME_USER_DEFAULT); }
