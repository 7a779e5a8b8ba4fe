/*
 * Picks the page language from an Accept-Language header: it splits the header on commas, reads
 * each entry's range and q value, and keeps the best quality seen for Russian and for English.
 * English wins only with a strictly higher best; ties, absence and unreadable input give Russian.
 * An entry with a malformed q gets -1, which never beats the starting 0.
 */
#include "PageLanguage.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace temperd {

namespace {

// Only spaces and tabs, the whitespace allowed around entries and parameters, are trimmed.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The q of one entry's parameters ("q=0.8"): from 0 to 1000 in thousandths, as the
// header allows at most three decimals; -1 when it is malformed, which drops the entry.
int Quality(std::string_view parameters)
{
    int quality = 1000;
    while (!parameters.empty()) {
        const auto semicolon = parameters.find(';');
        const std::string_view parameter = Trimmed(parameters.substr(0, semicolon));
        parameters = semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
        // Parameters other than q are skipped.
        if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=')
            continue;
        const std::string_view value = parameter.substr(2);
        if (value.empty() || (value[0] != '0' && value[0] != '1'))
            return -1;
        int whole = value[0] - '0';
        int thousandths = 0;
        std::size_t at = 1;
        if (at < value.size()) {
            if (value[at] != '.')
                return -1;
            int digits = 0;
            // "0.8" gives 8, then scaled to 800; a fourth digit as in "0.0001" is refused; "1.5"
            // reaches 1500 and is refused below; "0." gives 0.
            for (++at; at < value.size(); ++at, ++digits) {
                if (digits == 3 || !std::isdigit(static_cast<unsigned char>(value[at])))
                    return -1;
                thousandths = thousandths * 10 + (value[at] - '0');
            }
            for (; digits < 3; ++digits)
                thousandths *= 10;
        }
        quality = whole * 1000 + thousandths;
        if (quality > 1000)
            return -1;
    }
    return quality;
}

// The range matches case-insensitively when it is the lower-case tag whole or the tag followed by
// a hyphen: "EN-gb" matches "en", "eng" does not, and "*" matches neither.
bool IsLanguage(std::string_view range, std::string_view language)
{
    if (range.size() < language.size())
        return false;
    for (std::size_t i = 0; i < language.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(range[i])) != language[i])
            return false;
    return range.size() == language.size() || range[language.size()] == '-';
}

} // namespace

PageLanguage ChoosePageLanguage(std::string_view header)
{
    int russian = 0;
    int english = 0;
    while (!header.empty()) {
        const auto comma = header.find(',');
        const std::string_view entry = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const auto semicolon = entry.find(';');
        const std::string_view range = Trimmed(entry.substr(0, semicolon));
        const int quality = semicolon == std::string_view::npos ? 1000 : Quality(entry.substr(semicolon + 1));
        if (IsLanguage(range, "ru"))
            russian = std::max(russian, quality);
        else if (IsLanguage(range, "en"))
            english = std::max(english, quality);
    }
    // An English q=0 leaves both at 0, so the page stays Russian.
    return english > russian ? PageLanguage::English : PageLanguage::Russian;
}

} // namespace temperd
